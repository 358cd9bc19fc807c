import assert from 'node:assert/strict';
import { test } from 'node:test';
import { importModule } from './support/page.js';

const { html, paint } = await importModule('html.js');
const { productPicture } = await importModule('product-picture.js');
const { normalizeProduct } = await importModule('product-data-contract.js');

const HOSTILE = `<img src=x onerror="a('&')">`;
const ESCAPED = '&lt;img src=x onerror=&quot;a(&#039;&amp;&#039;)&quot;&gt;';

test('everything but a template is escaped, once, however it is wrapped', () => {
  for (const value of [HOSTILE, [HOSTILE], [[HOSTILE]], { toString: () => HOSTILE }, html`${HOSTILE}`]) {
    assert.equal(String(html`<p title="${value}">${value}</p>`), `<p title="${ESCAPED}">${ESCAPED}</p>`);
  }
  const element = {};
  paint(element, HOSTILE);
  assert.equal(element.innerHTML, ESCAPED);
});

test('an absent value leaves nothing, but zero and a false attribute are written', () => {
  assert.equal(
    String(html`<b class="a ${false}" aria-expanded="${false}">${null}${undefined}${false}${0}</b>`),
    '<b class="a " aria-expanded="false">0</b>',
  );
});

test('a product is pictured by an HTTPS address only, else by its initials', () => {
  const image = (address) => `<img src="${address}" alt="Tide" loading="lazy">`;
  const cases = [
    [{ name: 'Tide', imageUrl: 'HTTPS://a/i', thumbnailUrl: 'https://a/t' }, image('HTTPS://a/i')],
    [{ name: 'Tide', thumbnailUrl: 'https://a/t', icon: 'https://a/c' }, image('https://a/t')],
    [{ name: 'Tide', imageUrl: 'http://a/i', thumbnailUrl: 'https://a/t', icon: 'https://a/c' }, image('https://a/c')],
    [{ name: 'Tide', imageUrl: 'javascript:a()' }, '<span>TI</span>'],
    [{ name: 'tide and  time table' }, '<span>TT</span>'],
    [{ name: 'Tide', icon: 'qz' }, '<span>QZ</span>'],
    [{ name: '🌊 chart' }, '<span>🌊C</span>'],
    [{}, '<span>UP</span>'],
  ];
  for (const [product, expected] of cases) assert.equal(String(productPicture(normalizeProduct(product))), expected);
});
