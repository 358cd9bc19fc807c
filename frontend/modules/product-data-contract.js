// Product data reaches the page under several generations of names. This module gives the pages one vocabulary: each
// member is the first usable one of its candidates.

const CONTRACT_VERSION = '1.0';

const FLAGSHIP_KEY = 'live-zenthra';
const FLAGSHIP_ALIASES = ['live-dalvory', 'qz-live-zenthra', 'qz-live-zenthra-v1'];

// An answer may hold an object with a member "toString", which defeats the standard conversions.
function convert(conversion, value) {
  try {
    return conversion(value);
  } catch {
    return conversion({});
  }
}

const textOf = (value) => convert(String, value);
const isObject = (value) => typeof value === 'object' && value !== null;
const objectValue = (value) => (isObject(value) ? value : {});
const arrayValue = (value) => (Array.isArray(value) ? value : []);

function text(...candidates) {
  return candidates.map((value) => textOf(value ?? '').trim()).find(Boolean) ?? '';
}

function numberValue(...candidates) {
  return candidates.map((value) => convert(Number, value)).find(Number.isFinite) ?? 0;
}

function boolValue(...candidates) {
  for (const value of candidates) {
    const word = textOf(value).toLowerCase();
    if (value === 1 || value === '1' || word === 'true' || word === 'yes') return true;
    if (value === 0 || value === '0' || word === 'false' || word === 'no') return false;
  }
  return false;
}

export function canonicalProductKey(value) {
  const key = text(value || '').toLowerCase();
  return FLAGSHIP_ALIASES.includes(key) ? FLAGSHIP_KEY : key;
}

export function normalizeRelease(source, productId = '') {
  const r = objectValue(source);
  const version = text(r.version, r.releaseVersion, r.release_version, r.productVersion);
  const revision = numberValue(
    r.revision,
    r.revisionNumber,
    r.releaseRevision,
    textOf(r.release_id || '').replace(/^r/i, ''),
  );
  const title = text(r.releaseTitle, r.release_title, r.title, r.name, version ? `Version ${version}` : 'Release');
  const description = text(
    r.shortDescription,
    r.short_description,
    r.releaseDescription,
    r.release_description,
    r.description,
  );
  const notes = text(
    r.releaseNotesPlainText,
    r.release_notes_plain_text,
    r.releaseNotes,
    r.release_notes,
    r.notes,
    r.changelog,
  );

  return {
    packageId: text(r.packageId, r.package_id, r.id, r.registryId),
    releaseId: text(r.releaseId, r.release_id, revision ? `r${revision}` : ''),
    productId: text(r.productId, r.product_id, productId),
    releaseTitle: title,
    title,
    version,
    revision,
    buildNumber: text(r.buildNumber, r.build_number, r.build, r.buildId),
    channel: text(r.channel, r.releaseChannel, 'STABLE').toUpperCase(),
    policy: text(r.policy, r.releasePolicy, 'OPTIONAL').toUpperCase(),
    installationBehavior: text(r.installationBehavior, r.installation_behavior, r.installBehavior, r.behavior),
    audience: text(r.audience, r.customerAudience, r.visibility, 'PUBLIC').toUpperCase(),
    compatibility: text(r.compatibility, r.platformCompatibility, r.targetPlatform),
    platformVersion: text(r.platformVersion, r.platform_version),
    minimumPlatformVersion: text(r.minimumPlatformVersion, r.minimum_platform_version, r.minPlatformVersion),
    published: boolValue(r.published, r.isPublished, r.enabled, true),
    publishedAt: text(r.publishedAt, r.published_at, r.publishDate, r.createdAt, r.created_at),
    createdAt: text(r.createdAt, r.created_at, r.publishedAt, r.published_at),
    packageFile: text(r.packageFile, r.package_file, r.filename, r.fileName, r.packageFilename),
    packageSize: numberValue(r.packageSize, r.package_size, r.size, r.fileSize, r.file_size),
    sha256: text(r.sha256, r.sha_256, r.checksum, r.packageSha256).toLowerCase(),
    shortDescription: description,
    description,
    releaseNotes: notes,
    releaseNotesPlainText: notes,
    recommended: boolValue(r.recommended, r.isRecommended) || textOf(r.policy).toUpperCase() === 'RECOMMENDED',
    raw: r,
  };
}

export function normalizeProduct(source) {
  const p = objectValue(source);
  const directoryId = text(
    p.directoryId,
    p.productDirectoryId,
    p.joomlaProductId,
    p.databaseId,
    p.numericId,
    p.product_id,
  );
  const sku = text(p.sku, p.productSku, p.manifestProductId, p.manifest_product_id, p.productCode, p.code);
  const id = canonicalProductKey(text(p.id, p.productId, p.slug, p.cloudProductId, sku, directoryId));

  return {
    id,
    directoryId,
    productId: directoryId,
    sku,
    name: text(p.name, p.productName, p.title, 'Unnamed Product'),
    category: text(p.category, p.categoryName, p.productCategory),
    subtitle: text(p.subtitle, p.marketingSubtitle, p.marketing_subtitle),
    shortDescription: text(p.shortDescription, p.short_description, p.summary),
    description: text(p.description, p.productDescription, p.shortDescription, p.short_description),
    currentVersion: text(p.currentVersion, p.current_version, p.latestVersion, p.latest_version, p.version),
    latestVersion: text(p.latestVersion, p.latest_version, p.currentVersion, p.current_version, p.version),
    status: text(p.status, p.productStatus, p.product_status, p.publishedStatus, p.state),
    accessType: text(p.accessType, p.access_type, 'PAID').toUpperCase(),
    published: boolValue(p.published, p.isPublished, p.enabled, true),
    visibility: text(p.visibility, p.audience, 'PUBLIC').toUpperCase(),
    productGuideUrl: text(p.productGuideUrl, p.guideUrl, p.guide_url, p.documentationUrl, p.docsUrl),
    purchaseUrl: text(p.purchaseUrl, p.purchase_url, p.purchasePageUrl, p.purchase_page_url),
    demoUrl: text(p.demoUrl, p.demo_url, p.demoPageUrl, p.demo_page_url),
    videoUrl: text(p.videoUrl, p.video_url),
    imageUrl: text(p.imageUrl, p.image_url, p.productImageUrl, p.product_image_url),
    thumbnailUrl: text(p.thumbnailUrl, p.thumbnail_url, p.cardImageUrl),
    icon: text(p.icon, p.productIcon, p.product_icon),
    promotion: objectValue(p.promotion),
    publicAccessRules: p.publicAccessRules || p.public_access_rules || {},
    installationGuideUrl: text(p.installationGuideUrl, p.installationUrl, p.installGuideUrl),
    supportUrl: text(p.supportUrl, p.support_url),
    releases: arrayValue(p.releases || p.packages).map((release) => normalizeRelease(release, id)),
    raw: p,
  };
}

export function normalizeManifest(source) {
  const manifest = objectValue(source);
  const products = arrayValue(manifest.products || manifest.productDirectory || manifest.items);
  return { ...manifest, contractVersion: CONTRACT_VERSION, products: products.map(normalizeProduct) };
}

/** Takes the answer of a manifest load, or a bare manifest. */
export function normalizeCatalogState(state) {
  return isObject(state) ? { ...state, manifest: normalizeManifest(state.manifest || state) } : state;
}

function missingFromRelease(release) {
  const label = release.releaseId || release.version || '';
  return [
    !release.packageId && `release:${label}:packageId`,
    !release.version && `release:${release.releaseId || 'unknown'}:version`,
    !release.packageFile && `release:${label}:packageFile`,
    !release.sha256 && `release:${label}:sha256`,
  ];
}

/** Lists what a canonical product lacks for a download. The check is advisory: the product is shown either way. */
export function validateProductContract(product) {
  const missing = [
    !product.id && 'id',
    !product.name && 'name',
    !product.sku && !product.directoryId && 'sku|directoryId',
    ...arrayValue(product.releases).flatMap(missingFromRelease),
  ].filter(Boolean);
  return { valid: missing.length === 0, missing };
}

export function buildContractReport(state) {
  const products = normalizeCatalogState(state)?.manifest?.products ?? [];
  const results = products.map((product) => ({
    id: product.id,
    name: product.name,
    ...validateProductContract(product),
  }));
  return {
    contractVersion: CONTRACT_VERSION,
    products: products.length,
    valid: results.every(({ valid }) => valid),
    results,
  };
}
