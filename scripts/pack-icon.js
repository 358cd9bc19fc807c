// Packs PNG images as they are into one icon file, each 32 bits a pixel.
//
//   node scripts/pack-icon.js OUTPUT.ico INPUT.png…

import { readFileSync, writeFileSync } from 'node:fs';

const [output, ...inputs] = process.argv.slice(2);
const images = inputs.map((file) => readFileSync(file));
const directory = Buffer.alloc(6 + 16 * images.length);
directory.writeUInt16LE(1, 2);
directory.writeUInt16LE(images.length, 4);
let offset = directory.length;
images.forEach((image, index) => {
  const entry = 6 + 16 * index;
  directory[entry] = image.readUInt32BE(16) % 256; // 256 is written as 0.
  directory[entry + 1] = image.readUInt32BE(20) % 256;
  directory.writeUInt16LE(1, entry + 4);
  directory.writeUInt16LE(32, entry + 6);
  directory.writeUInt32LE(image.length, entry + 8);
  directory.writeUInt32LE(offset, entry + 12);
  offset += image.length;
});
writeFileSync(output, Buffer.concat([directory, ...images]));
