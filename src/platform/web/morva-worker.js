// The page's service worker: keeps a copy of the page's own files, so that
// after the first visit the page starts without the network. The copy is
// named after the build; a new build has a new name, is fetched whole when
// the browser finds this file changed, and replaces the old copy. Nothing
// but the page's own files is kept or answered from the copy.
'use strict';

var COPY = 'morva-@MORVA_BUILD@';
var FILES = ['./', 'index.html', 'morva.js', 'morva.wasm', 'morva.svg', 'morva.webmanifest'];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(COPY).then(function (copy) {
    return copy.addAll(FILES.map(function (file) {
      return new Request(file, {cache: 'reload'});
    }));
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name !== COPY && name.indexOf('morva-') === 0;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The page's files from the copy; the page itself under any query.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  var wanted = request.mode === 'navigate' ? './' : request;
  event.respondWith(caches.open(COPY).then(function (copy) {
    return copy.match(wanted, {ignoreSearch: true}).then(function (kept) {
      return kept || fetch(request);
    });
  }));
});
