import { html } from './html.js';

const isHttps = (address) => /^https:\/\//i.test(address);

function initials(source) {
  const words = source
    .trim()
    .split(/\s+/)
    .map((word) => [...word]);
  const letters = words.length > 1 ? [words[0][0], words.at(-1)[0]] : words[0].slice(0, 2);
  return letters.join('').toUpperCase();
}

/** A canonical product's picture, or its initials: an address that is not HTTPS is never loaded. */
export function productPicture({ name, imageUrl, thumbnailUrl, icon }) {
  const address = [imageUrl || thumbnailUrl, icon].find(isHttps);
  return address
    ? html`<img src="${address}" alt="${name}" loading="lazy">`
    : html`<span>${initials(icon || name)}</span>`;
}
