// The first steps of every customer.

/** Agrees to the welcome of a first start, and gives the app back once the dashboard shows. */
export async function passWelcome(app) {
  await app.click('#welcome-continue');
  await app.waitFor('.dashboard-hero');
  return app;
}

/** By the sidebar, which in a narrow window has to be opened first. */
export async function openRoute(app, route) {
  if (await app.isVisible('#platform-sidebar[aria-hidden="true"]')) await app.click('.sidebar-toggle');
  await app.waitFor(() => document.getElementById('platform-sidebar').getBoundingClientRect().left === 0);
  await app.click(`.nav-item[data-route="${route}"]`);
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
