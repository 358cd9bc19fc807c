import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fakeBridge, importFreshModule } from './support/page.js';

globalThis.document = { getElementById: () => null };

test('the shelf holds the first ten distinct products', async () => {
  const ids = ['live-dalvory', '', 'LIVE-ZENTHRA', ...'abcdefghijk'];
  fakeBridge({ load_public_product_catalog: { data: { products: ids.map((id) => ({ id })) } } });
  const dashboard = await importFreshModule('dashboard.js');
  await dashboard.mountDashboard();

  const titles = String(dashboard.renderDashboard()).matchAll(/title" data-dashboard-product-open="(.*?)"/g);
  assert.deepEqual(
    [...titles].map((match) => match[1]),
    ['live-zenthra', ...'abcdefghi'],
  );
});

test('loading, an empty catalogue and a failure each say so, and a late failure does not undo a newer answer', async () => {
  const loads = [];
  fakeBridge({ load_public_product_catalog: () => new Promise((resolve, reject) => loads.push({ resolve, reject })) });
  const dashboard = await importFreshModule('dashboard.js');
  const page = () => String(dashboard.renderDashboard());

  const overlapping = [dashboard.mountDashboard(), dashboard.mountDashboard()];
  assert.match(page(), /Loading Velmora Products…/);
  loads[1].resolve({ data: { products: [] } });
  await overlapping[1];
  loads[0].reject('too late');
  await overlapping[0];
  assert.match(page(), /There are no products/);

  const failing = dashboard.mountDashboard();
  loads[2].reject('offline');
  await failing;
  assert.match(page(), /Products could not be loaded\./);
});
