// The full-window frame in which the first product ran before products had windows of their own.

const PRODUCT_PAGE = './products/live-dalvory/index.html';

export function createLauncher() {
  const shell = document.querySelector('.platform-shell');
  const host = document.getElementById('product-host');
  const frame = document.getElementById('product-frame');

  function setOpen(open) {
    frame.src = open ? PRODUCT_PAGE : 'about:blank';
    host.hidden = !open;
    shell.hidden = open;
  }

  const launcher = {
    launchLiveDalvory: () => setOpen(true),
    closeProduct() {
      if (!host.hidden) setOpen(false);
    },
    reloadProduct() {
      if (!host.hidden) setOpen(true);
    },
  };
  document.getElementById('back-to-platform').addEventListener('click', launcher.closeProduct);
  document.getElementById('reload-product').addEventListener('click', launcher.reloadProduct);
  return launcher;
}
