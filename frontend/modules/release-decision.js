// How a published release relates to what is installed.

const versionParts = (version) =>
  String(version)
    .split(/[-+]/)[0]
    .split('.')
    .map((part) => parseInt(part, 10) || 0);

function compareVersions(left, right) {
  const [a, b] = [versionParts(left), versionParts(right)];
  return [0, 1, 2].map((index) => (a[index] ?? 0) - (b[index] ?? 0)).find(Boolean) ?? 0;
}

/** 'install', 'reinstall', 'update' or 'rollback': what installing the release means for that registry record. */
export function releaseMove(record, release) {
  if (!record) return 'install';
  if (record.packageId === release.packageId && record.revision === release.revision) return 'reinstall';
  const order = compareVersions(release.version, record.version) || release.revision - (record.revision ?? 0);
  return order < 0 ? 'rollback' : 'update';
}

/** The release to offer: the one that the back end's reconciliation chose, else the manifest's first. */
export function preferredRelease(product, record) {
  return product.releases.find(({ packageId }) => packageId === record?.authoritativePackageId) ?? product.releases[0];
}
