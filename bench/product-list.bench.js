// The product lists with 1,000 products, against four times what they take with 250.

import { passWelcome, signIn } from '../tests/e2e/support/customer.js';
import { inTurns, report, withDesktop } from './support/bench.js';

const ROUNDS = 7;
const FEW = 250;
const MANY = 1000;

function withCustomer(productCount, work) {
  return withDesktop({ cloud: { samples: false } }, async (desktop) => {
    for (let number = 0; number < productCount; number++) {
      const texts = { name: `Product ${number}`, category: 'Samples', shortDescription: 'One of very many.' };
      desktop.cloud.publishProduct({ id: `product-${number}`, ...texts, releases: [{ version: '1.0.0' }] });
    }
    const app = await passWelcome(await desktop.start());
    await signIn(app);
    await app.waitForText('#products-message', `${productCount} products`);
    return work(app);
  });
}

// Runs in the page: from opening the route, by way of a load from the cloud, to the list's layout.
async function openAndRefresh(route, productCount) {
  const { render } = await import('/modules/router.js');
  const { handleProductControl } = await import('/modules/products.js');
  await render('help');
  const start = performance.now();
  await render(route);
  await handleProductControl(document.querySelector('[data-product-refresh]'));
  const rows = document.querySelectorAll('[data-standing="not-installed"]');
  if (rows.length !== productCount || !rows[productCount - 1].offsetHeight) throw new Error('The list is incomplete.');
  return performance.now() - start;
}

async function compare(few, many) {
  for (const route of ['products', 'my-products']) {
    const figures = await inTurns(ROUNDS, {
      value: () => many.evaluate(openAndRefresh, route, MANY),
      floor: async () => (await few.evaluate(openAndRefresh, route, FEW)) * (MANY / FEW),
    });
    report(`opening and refreshing ${route} with ${MANY}`, { ...figures, unit: 'ms', limit: 1.5 });
  }
}

await withCustomer(FEW, (few) => withCustomer(MANY, (many) => compare(few, many)));
