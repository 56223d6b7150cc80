# Writes the page's service worker (PAGE_DIR/morva-worker.js) from its
# source (WORKER), named after this build: the version and a digest of the
# page's files, so that every new build replaces the copy kept in the
# browser and an unchanged build keeps it.
#
#   cmake -DWORKER=... -DPAGE_DIR=... -DVERSION=... -P worker.cmake
set(digests "")
foreach(file index.html morva.js morva.wasm morva.svg morva.webmanifest)
  file(SHA256 "${PAGE_DIR}/${file}" digest)
  string(APPEND digests "${digest}")
endforeach()
string(SHA256 build "${digests}")
string(SUBSTRING "${build}" 0 16 build)
set(MORVA_BUILD "${VERSION}-${build}")
configure_file("${WORKER}" "${PAGE_DIR}/morva-worker.js" @ONLY)
