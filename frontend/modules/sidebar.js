// In a wide window the sidebar is always there and may shrink to a rail; in a narrow one it is a drawer.

import { readStored, writeStored } from './browser-storage.js';

const COLLAPSED_KEY = 'qz-sidebar-collapsed';
const COLLAPSED = 'sidebar-collapsed';
const DRAWER_OPEN = 'sidebar-mobile-open';

// The same width as in the style sheet.
const mobileSidebarQuery = window.matchMedia('(max-width: 1100px)');

const marks = document.body.classList;
const toggle = document.querySelector('[data-action="toggle-sidebar"]');
const sidebar = document.getElementById('platform-sidebar');
const overlay = document.querySelector('.sidebar-overlay');

function isMobileSidebar() {
  return mobileSidebarQuery.matches;
}

function isDrawerOpen() {
  return isMobileSidebar() && marks.contains(DRAWER_OPEN);
}

function syncSidebarAccessibility() {
  const open = isMobileSidebar() ? isDrawerOpen() : !marks.contains(COLLAPSED);
  toggle.setAttribute('aria-expanded', open);
  sidebar.setAttribute('aria-hidden', isMobileSidebar() && !open);
  overlay.hidden = !isDrawerOpen();
  overlay.tabIndex = isDrawerOpen() ? 0 : -1;
}

export function toggleSidebar() {
  if (isMobileSidebar()) marks.toggle(DRAWER_OPEN);
  else writeStored(COLLAPSED_KEY, marks.toggle(COLLAPSED) ? '1' : '0');
  syncSidebarAccessibility();
}

export function closeMobileSidebar() {
  marks.remove(DRAWER_OPEN);
  syncSidebarAccessibility();
}

/** Closes the drawer from the keyboard, and answers whether it was open. */
export function dismissDrawer() {
  if (!isDrawerOpen()) return false;
  closeMobileSidebar();
  toggle.focus();
  return true;
}

function restoreSidebar() {
  marks.toggle(COLLAPSED, !isMobileSidebar() && readStored(COLLAPSED_KEY) === '1');
  closeMobileSidebar();
}

export function installSidebar() {
  mobileSidebarQuery.addEventListener('change', restoreSidebar);
  restoreSidebar();
}
