// The game's service worker: it keeps one version of the game (the page, its hashed files,
// the manifest and the icons) in a cache of its own, so that a second visit downloads nothing
// but the page's check and plays offline. A deploy writes a new worker (its version is the
// hash of what it keeps); the browser installs it beside the old one, and once it takes over
// it removes the old version's cache.
//   the page          from the network when it answers within a few seconds (a new deploy
//                     shows at once), else from the cache
//   everything else   from the cache, else from the network
const VERSION = '{{VERSION}}';
const FILES = {{FILES}};
const CACHE = `zestlow-${VERSION}`;
const PAGE_WAIT_MS = 4000;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('zestlow-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page from the network, or from the cache when the network fails or keeps it waiting.
async function page(request) {
  const cached = () => caches.match('./', { cacheName: CACHE });
  try {
    const fresh = fetch(request);
    const late = new Promise((resolve) => setTimeout(resolve, PAGE_WAIT_MS, null));
    const answer = await Promise.race([fresh, late]);
    if (answer && answer.ok) return answer;
    return (await cached()) || (await fresh);
  } catch (e) {
    const copy = await cached();
    if (copy) return copy;
    throw e;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    event.respondWith(page(request));
    return;
  }
  event.respondWith(caches.match(request, { cacheName: CACHE, ignoreSearch: true }).then((hit) => hit || fetch(request)));
});
