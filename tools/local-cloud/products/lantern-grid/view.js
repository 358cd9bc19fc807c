import { isSolved, SIZE } from './board.js';

const grid = document.querySelector('#board');

export function createLanterns(onTouch) {
  for (let place = 0; place < SIZE * SIZE; place++) {
    const lantern = grid.appendChild(document.createElement('button'));
    lantern.setAttribute('aria-label', `Row ${Math.floor(place / SIZE) + 1}, column ${(place % SIZE) + 1}`);
    lantern.addEventListener('click', () => onTouch(place));
  }
}

export function show({ board, moves }) {
  board.forEach((lit, place) => grid.children[place].setAttribute('aria-pressed', lit));
  document.querySelector('#status').textContent = isSolved(board) ? `All lit in ${moves} moves!` : `Moves: ${moves}`;
}
