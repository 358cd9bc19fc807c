import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { BUILD_DIR } from './support/bench.js';

execFileSync(join(BUILD_DIR, 'manifest_bench'), { stdio: 'inherit' });
