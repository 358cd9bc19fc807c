const STEP_MS = 4000;
const STEPS = [
  { cue: 'Breathe in', full: true },
  { cue: 'Hold', full: true },
  { cue: 'Breathe out', full: false },
  { cue: 'Rest', full: false },
];

function breathe(step) {
  document.querySelector('#cue').textContent = STEPS[step].cue;
  document.querySelector('#circle').classList.toggle('full', STEPS[step].full);
  setTimeout(breathe, STEP_MS, (step + 1) % STEPS.length);
}

const onTop = document.querySelector('#on-top');
onTop.addEventListener('click', async () => {
  const enabled = onTop.getAttribute('aria-pressed') !== 'true';
  await window.__HOST_BRIDGE__.core.invoke('set_always_on_top', { enabled });
  onTop.setAttribute('aria-pressed', enabled);
  onTop.textContent = enabled ? 'Stop keeping on top' : 'Keep on top';
});

setTimeout(breathe, 1000, 0);
