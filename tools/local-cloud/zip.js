import { sizeOf } from './bytes.js';

const CRC_TABLE = Int32Array.from({ length: 256 }, (_, crc) => {
  for (let bit = 0; bit < 8; bit++) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
  return crc;
});

function continueCrc(crc, chunk) {
  for (let i = 0; i < chunk.length; i++) crc = CRC_TABLE[(crc ^ chunk[i]) & 0xff] ^ (crc >>> 8);
  return crc;
}

const crc32 = (chunks) => ~chunks.reduce(continueCrc, -1) >>> 0;

function littleEndian(value, width) {
  const bytes = Buffer.alloc(width);
  bytes.writeUIntLE(value, 0, width);
  return bytes;
}

const u16 = (value) => littleEndian(value, 2);
const u32 = (value) => littleEndian(value, 4);

const FORMAT_VERSION = u16(20);
const UTF8_NAMES = u16(0x800);
const STORED = u16(0);
const FIRST_OF_JANUARY_1980 = u32(0x210000);

/** A ZIP archive, as chunks, of `{ name: chunks }`. Nothing is compressed. */
export function zip(entries) {
  const archive = [];
  const directory = [];
  for (const [path, content] of Object.entries(entries)) {
    const name = Buffer.from(path);
    const size = u32(sizeOf(content));
    const method = [FORMAT_VERSION, UTF8_NAMES, STORED, FIRST_OF_JANUARY_1980];
    const description = [...method, u32(crc32(content)), size, size, u16(name.length), u16(0)];
    const noCommentNorAttributes = Buffer.alloc(10);
    const offset = u32(sizeOf(archive));
    directory.push(
      Buffer.concat([u32(0x02014b50), FORMAT_VERSION, ...description, noCommentNorAttributes, offset, name]),
    );
    archive.push(Buffer.concat([u32(0x04034b50), ...description, name]), ...content);
  }
  const count = u16(directory.length);
  const end = [u32(0x06054b50), u32(0), count, count, u32(sizeOf(directory)), u32(sizeOf(archive)), u16(0)];
  return [...archive, Buffer.concat([...directory, ...end])];
}
