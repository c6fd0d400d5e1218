# Writes the service worker from its template: the page's files, and a cache name made from a
# digest of their contents.
string(REPLACE "," ";" FILES "${FILES}")
set(digests "")
set(list "\"./\"")
foreach(file IN LISTS FILES)
  file(SHA256 "${PAGE}/${file}" digest)
  string(APPEND digests "${file}=${digest}\n")
  string(APPEND list ", \"${file}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING "${version}" 0 16 VERSION)
set(FILES "${list}")
configure_file("${TEMPLATE}" "${PAGE}/sw.js" @ONLY)
