export const ENGLISH_LOCALE = 'en-GB';

const DATE = { day: '2-digit', month: 'short', year: 'numeric' };
const TIME = { hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' };

const NUMERIC_FORMS = [
  { pattern: /^unix:(\d+(?:\.\d+)?)$/i, milliseconds: 1000 },
  { pattern: /^(\d{10}(?:\.\d+)?)$/, milliseconds: 1000 },
  { pattern: /^(\d{13})$/, milliseconds: 1 },
];

function readDate(value) {
  for (const { pattern, milliseconds } of NUMERIC_FORMS) {
    const match = pattern.exec(String(value).trim());
    if (match) return new Date(Number(match[1]) * milliseconds);
  }
  return new Date(value);
}

// Each part is formatted alone, because engines disagree on what stands between a date and its time.
function format(value, ...parts) {
  if (value == null || value === '') return '—';
  const date = readDate(value);
  if (Number.isNaN(date.getTime())) return String(value);
  return parts.map((part) => new Intl.DateTimeFormat(ENGLISH_LOCALE, part).format(date)).join(', ');
}

/** "14 Nov 2023". A value that is no date comes back as it is, an absent one as a dash. */
export function formatEnglishDate(value) {
  return format(value, DATE);
}

/** "14 Nov 2023, 22:13:20". */
export function formatEnglishDateTime(value) {
  return format(value, DATE, TIME);
}
