// The only way markup reaches the document. Whatever is put into a template is text unless it is a template itself,
// so escaping cannot be forgotten.

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#039;' };

class Markup {
  #source;

  constructor(source) {
    this.#source = source;
  }

  toString() {
    return this.#source;
  }
}

function serialize(value) {
  if (value instanceof Markup) return value.toString();
  if (Array.isArray(value)) return value.map(serialize).join('');
  if (value == null || value === false) return '';
  return String(value).replace(/[&<>"']/g, (character) => ENTITIES[character]);
}

/**
 * Builds markup. Null, undefined and false leave nothing, which suits `${signedIn && html`…`}`; only as the whole value
 * of an attribute is false spelled out, which suits `aria-expanded="${open}"`. Always quote attribute values.
 */
export function html(literals, ...values) {
  let source = literals[0];
  values.forEach((value, index) => {
    const following = literals[index + 1];
    const isWholeAttribute = literals[index].endsWith('="') && following.startsWith('"');
    source += (value === false && isWholeAttribute ? 'false' : serialize(value)) + following;
  });
  return new Markup(source);
}

/** Replaces the element's content. The element may be null: answers often arrive after the customer left the page. */
export function paint(element, markup) {
  if (element) element.innerHTML = serialize(markup);
}
