const SIZE_UNITS = ['B', 'KB', 'MB', 'GB'];

export function formatSize(bytes) {
  if (!bytes) return '—';
  let value = bytes;
  let unit = 0;
  for (; value >= 1024 && unit < SIZE_UNITS.length - 1; unit++) value /= 1024;
  return `${value.toFixed(unit ? 1 : 0)} ${SIZE_UNITS[unit]}`;
}
