// Reading and writing the cloud's catalogue, against the least that any reader has to do with its text.

import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { BUILD_DIR, report } from './support/bench.js';

// Reading records is one pass and should reach 150 MB/s at any size; the floor reaches about five times that.
const LIMITS = {
  'read compact text': 4,
  'read pretty text': 4,
  'read a tenth of the products': 4,
  "read the cloud's answer": 5,
};

const [[, floor], ...speeds] = JSON.parse(execFileSync(join(BUILD_DIR, 'manifest_bench'), { encoding: 'utf8' }));
const msPerMb = (speed) => 1000 / speed;
for (const [name, speed] of speeds) {
  report(`${name} (${Math.round(speed)} MB/s)`, {
    value: msPerMb(speed),
    floor: msPerMb(floor),
    unit: 'ms/MB',
    limit: LIMITS[name],
  });
}
