import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const FOLDER = fileURLToPath(new URL('products', import.meta.url));

const read = (...path) => readFileSync(join(FOLDER, ...path), 'utf8');

/** The products of `products/catalogue.json`, each with the files of its folder and the common style sheet. */
export function sampleProducts() {
  return JSON.parse(read('catalogue.json')).map((product) => {
    const files = readdirSync(join(FOLDER, product.id)).map((name) => [name, read(product.id, name)]);
    return { ...product, files: { 'common.css': read('common.css'), ...Object.fromEntries(files) } };
  });
}
