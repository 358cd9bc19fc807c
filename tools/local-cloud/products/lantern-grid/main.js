import { newPuzzle, touch } from './board.js';
import { createLanterns, show } from './view.js';

let game;

function play(next) {
  game = next;
  show(game);
}

const start = () => play({ board: newPuzzle(), moves: 0 });

createLanterns((place) => play({ board: touch(game.board, place), moves: game.moves + 1 }));
document.querySelector('#new-puzzle').addEventListener('click', start);
start();
