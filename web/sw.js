// sw.js -- the page's service worker: keeps one build of the game's files
// so the game plays with no network after the first visit, and installs
// to a phone's home screen. The build writes the list of files below with
// each one's SHA-256 (tools/web_build.sh): a build is cached whole, each file
// checked against it, or not at all, so a site half way through an update
// never leaves a mix of two builds; the old build's files are dropped only
// once the new one has taken over (when the player reloads for it).
const FILES = /* files */ {};
// The build's name: a digest of every file's (written with the list).
const VERSION = /* version */ '';
const CACHE = 'tumbix-' + VERSION;

const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(Object.keys(FILES).map((name) =>
    // Revalidated against the server, never taken from the HTTP cache
    // unchecked.
    fetch(new Request(name, { cache: 'no-cache' })).then((response) => {
      if (!response.ok) throw new Error(name + ': ' + response.status);
      return response.clone().arrayBuffer().then((body) => crypto.subtle.digest('SHA-256', body))
        .then((digest) => {
          if (hex(digest) !== FILES[name]) throw new Error(name + ' is not of this build');
          return cache.put(name === 'index.html' ? './' : name, response.clone())
            .then(() => name === 'index.html' && cache.put(name, response));
        });
    }))).catch((e) => caches.delete(CACHE).then(() => { throw e; }))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((keys) => Promise.all(keys
    .filter((k) => k.startsWith('tumbix-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// The page asks for the waiting build when the player chose to reload.
self.addEventListener('message', (event) => {
  if (event.data === 'skipWaiting') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  // The page with any query (?demo=, ?nostorage=) is the one page.
  const navigate = request.mode === 'navigate';
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: navigate }))
    .then((hit) => hit || fetch(request)));
});
