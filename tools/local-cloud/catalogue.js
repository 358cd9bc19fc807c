import { generateKeyPairSync, randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { bytesOf, MIB, repeated, sha256, sizeOf } from './bytes.js';
import { PACKERS, signHex } from './packer.js';

const DEFAULT_PAGE = readFileSync(new URL('products/default.html', import.meta.url), 'utf8');

const fileOf = (name, chunks) => ({ name, chunks, size: sizeOf(chunks), sha256: sha256(chunks) });

/** Texts may say `{{version}}`, so that the releases of one product can share their files. */
function releaseFiles(files, version, fillerBytes) {
  const stamp = (content) => (typeof content === 'string' ? content.replaceAll('{{version}}', version) : content);
  return {
    ...Object.fromEntries(Object.entries(files).map(([name, content]) => [name, [bytesOf(stamp(content))]])),
    ...(fillerBytes > 0 && { 'filler.bin': [...repeated(randomBytes(MIB), fillerBytes)] }),
  };
}

/** What is on offer: products with their releases, and installers of the Platform itself. */
export class Catalogue {
  products = new Map();
  installers = [];
  #settings;

  constructor(settings) {
    this.#settings = settings;
  }

  publishProduct({ id, releases = [], owners, files, ...listing }) {
    const product = this.products.get(id) ?? {
      listing: { id, name: id, sku: id.toUpperCase(), state: 'ACTIVE', visibility: 'PUBLIC', accessType: 'PAID' },
      owners: ['ada'],
      files: { 'index.html': DEFAULT_PAGE },
      releases: [],
    };
    Object.assign(product.listing, listing);
    Object.assign(product, owners && { owners }, files && { files });
    this.products.set(id, product);
    return releases.map((release) => this.publishRelease(id, release));
  }

  publishRelease(productId, options) {
    const product = this.products.get(productId);
    if (!product) throw new Error(`Unknown product: ${productId}`);
    const { version, channel = 'stable', format = 'current', recommended = true } = options;
    const revision = options.revision ?? Math.max(0, ...product.releases.map((release) => release.revision)) + 1;
    const packageType = format === 'plain' ? 'zip' : 'qzp';
    const release = {
      packageId: `${productId}-r${revision}`,
      packageFile: options.packageFile ?? `${productId}-r${revision}.${packageType}`,
      packageType,
      revision,
      recommended,
      format,
      notes: options.notes ?? '',
      publishedAt: options.publishedAt ?? new Date().toISOString(),
      entry: options.entry,
      recipient: options.recipient,
      identity: {
        productId,
        productName: product.listing.name,
        version,
        release: options.release ?? `r${revision}`,
        channel,
      },
      files: releaseFiles(options.files ?? product.files, version, options.fillerBytes),
      nativeModule: options.nativeModule,
      contentKey: randomBytes(32),
      signingKey: this.#signingKey(options),
      packed: new Map(),
    };
    if (recommended) for (const earlier of product.releases) earlier.recommended = false;
    product.releases = [release, ...product.releases.filter((earlier) => earlier.revision !== revision)];
    const { packageId, packageFile, contentKey } = release;
    return { productId, packageId, packageFile, revision, version, contentKeyHex: contentKey.toString('hex') };
  }

  withdraw(id) {
    this.products.delete(id);
    for (const product of this.products.values()) {
      product.releases = product.releases.filter((release) => release.packageId !== id);
    }
  }

  find(packageId) {
    for (const product of this.products.values()) {
      const release = product.releases.find((candidate) => candidate.packageId === packageId);
      if (release) return { product, release };
    }
    return {};
  }

  /** A device is always given the same bytes, so the manifest and the download session agree on the digest. */
  packageFor(release, publicKeyHex) {
    const recipient = release.recipient ?? publicKeyHex;
    if (!release.packed.has(recipient)) {
      release.packed.set(recipient, fileOf(release.packageFile, PACKERS[release.format](release, recipient)));
    }
    return release.packed.get(recipient);
  }

  publishInstaller(options) {
    const { version, channel, notes = '', mandatory = false, entry } = options;
    const content = options.path ? readFileSync(options.path) : bytesOf(options.content);
    const bytes = Buffer.concat([content, Buffer.alloc(options.fillerBytes ?? 0, '\n')]);
    const file = fileOf(options.filename ?? `velmora-platform-${version}-setup.exe`, [bytes]);
    const signature = signHex(this.#signingKey(options), bytes);
    const publishedAt = new Date().toISOString();
    this.installers.unshift({ version, channel, notes, mandatory, entry, file, signature, publishedAt });
    return { version, filename: file.name, size: file.size, sha256: file.sha256, signature };
  }

  #signingKey({ forged }) {
    return forged ? generateKeyPairSync('ed25519').privateKey : this.#settings.signingKey;
  }
}
