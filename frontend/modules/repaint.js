// Changes a part of the page under the customer's hands. Nodes that stay are kept, and with them the keyboard focus,
// a click that is half made and a running transition. Siblings are told apart by `data-key`, else by their order.

import { paint } from './html.js';

const keyOf = (node) => `${node.nodeName} ${node.dataset?.key ?? ''}`;

function childrenByKey(parent) {
  const groups = new Map();
  for (let child = parent.lastChild; child; child = child.previousSibling) {
    const key = keyOf(child);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(child);
  }
  return groups;
}

function patchAttributes(element, model) {
  for (const name of element.getAttributeNames()) {
    if (!model.hasAttribute(name)) element.removeAttribute(name);
  }
  for (const { name, value } of model.attributes) {
    if (element.getAttribute(name) !== value) element.setAttribute(name, value);
  }
}

function patch(node, model) {
  if (node.isEqualNode(model)) return node;
  if (node instanceof Element) {
    patchAttributes(node, model);
    patchChildren(node, model);
  } else {
    node.nodeValue = model.nodeValue;
  }
  return node;
}

function arrange(parent, children) {
  let next = parent.firstChild;
  for (const child of children) {
    // An element that is moved loses the focus, so it is the text in its way that steps aside.
    while (child.parentNode === parent && next !== child && next instanceof Text) {
      const text = next;
      next = text.nextSibling;
      text.remove();
    }
    if (child === next) next = next.nextSibling;
    else parent.insertBefore(child, next);
  }
}

function patchChildren(parent, model) {
  const unused = childrenByKey(parent);
  const children = [...model.childNodes].map((wanted) => {
    const existing = unused.get(keyOf(wanted))?.pop();
    return existing ? patch(existing, wanted) : wanted;
  });
  for (const group of unused.values()) group.forEach((child) => child.remove());
  arrange(parent, children);
}

function focusedPath(root) {
  const path = [];
  for (let node = document.activeElement; root.contains(node); node = node.parentElement) path.push(node);
  return path;
}

/** When the focused control is gone, the nearest button takes over, so that the keyboard keeps its place. */
function restoreFocus([focused, ...ancestors]) {
  if (!focused || focused === document.activeElement) return;
  const heir = ancestors.find((node) => node.isConnected && node.querySelector('button'))?.querySelector('button');
  (focused.isConnected ? focused : heir)?.focus({ preventScroll: true });
}

/** Like paint(), for markup that changes while it is in use. */
export function repaint(element, markup) {
  if (!element) return;
  const template = document.createElement('template');
  paint(template, markup);
  const path = focusedPath(element);
  patchChildren(element, template.content);
  restoreFocus(path);
}
