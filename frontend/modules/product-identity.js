// The registry and launch requests name products by the back end's rule, which is not the catalogue contract's.

const FLAGSHIP_ID = 'zenlo';
const FLAGSHIP_ALIASES = ['live-zenthra', 'qz-live-zenthra', 'qz-live-zenthra-v1', 'live-dalvory-zenthra'];
const ALIAS_MEMBERS = [
  'sku',
  'manifestProductId',
  'manifest_product_id',
  'directoryId',
  'directory_id',
  'cloudProductId',
  'cloud_product_id',
];

export function canonicalProductId(id) {
  const canonical = String(id ?? '')
    .trim()
    .toLowerCase()
    .replaceAll('_', '-');
  return FLAGSHIP_ALIASES.includes(canonical) ? FLAGSHIP_ID : canonical;
}

/** The canonical ids that a catalogue product answers to, its own first. */
export function productIds({ id, raw }) {
  const aliases = [...ALIAS_MEMBERS.map((member) => raw[member]), ...(Array.isArray(raw.aliases) ? raw.aliases : [])];
  return [raw.id ?? id, ...aliases.filter((alias) => typeof alias === 'string')].map(canonicalProductId);
}
