// The first steps of every customer.

/** Agrees to the welcome of a first start, and gives the app back once the dashboard shows. */
export async function passWelcome(app) {
  await app.click('#welcome-continue');
  await app.waitFor('.dashboard-hero');
  return app;
}

export function openRoute(app, route) {
  return app.click(`.nav-item[data-route="${route}"]`);
}

/** Fills in the sign-in form that is on screen, and sends it from the keyboard. */
export async function submitSignIn(app, { username, password } = app.cloud.account) {
  await app.type('#auth-identifier', username);
  await app.type('#auth-password', password);
  await app.press('Enter');
}

/** Ends on MY On-Line Apps. */
export async function signIn(app, account) {
  await openRoute(app, 'cloud');
  await submitSignIn(app, account);
  await app.waitFor('.nav-item.active[data-route="my-products"]');
}
