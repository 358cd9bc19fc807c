// Browser storage holds only conveniences, so a storage that is full or unavailable never stops the page.

function attempt(operation) {
  try {
    return operation(globalThis.localStorage);
  } catch {
    return null;
  }
}

/** The stored text, or null. */
export function readStored(key) {
  return attempt((storage) => storage.getItem(key));
}

export function writeStored(key, text) {
  attempt((storage) => storage.setItem(key, text));
}

export function removeStored(key) {
  attempt((storage) => storage.removeItem(key));
}

/** The stored value, or null when there is none or it is damaged. */
export function readStoredJson(key) {
  return attempt((storage) => JSON.parse(storage.getItem(key)));
}

export function writeStoredJson(key, value) {
  writeStored(key, JSON.stringify(value));
}
