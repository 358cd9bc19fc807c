export const SIZE = 5;

const distance = (a, b) => Math.abs((a % SIZE) - (b % SIZE)) + Math.abs(Math.floor(a / SIZE) - Math.floor(b / SIZE));

export const touch = (board, place) => board.map((lit, other) => (distance(place, other) <= 1 ? !lit : lit));

export const isSolved = (board) => board.every(Boolean);

/** Made by touching a solved board, so it can always be solved. */
export function newPuzzle() {
  const places = Array.from({ length: 5 }, () => Math.floor(Math.random() * SIZE * SIZE));
  const board = places.reduce(touch, Array(SIZE * SIZE).fill(true));
  return isSolved(board) ? newPuzzle() : board;
}
