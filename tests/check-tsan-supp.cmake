# cmake -DSUPP=<file> -P check-tsan-supp.cmake
# Fails when a ThreadSanitizer suppression could match a frame of ours. The
# only rule taken is `race_top:` on a shared object: it matches the top frame
# of an access only, and only inside that library. Our code is linked into
# the programs themselves, never into a shared object. `race:` (any frame of
# any stack, the threads' start included), `called_from_lib:` (hides the
# library's locks) and rules on function or file names are all rejected.
if(NOT DEFINED SUPP)
  message(FATAL_ERROR "usage: cmake -DSUPP=<file> -P check-tsan-supp.cmake")
endif()
file(STRINGS "${SUPP}" lines)
set(rejected 0)
foreach(line IN LISTS lines)
  string(STRIP "${line}" rule)
  if(rule STREQUAL "" OR rule MATCHES "^#")
    continue()
  endif()
  if(NOT rule MATCHES "^race_top:lib[A-Za-z0-9_+-]+(-[0-9.]+)?\\.so(\\.[0-9]+)*$" OR rule MATCHES "^race_top:libtovaly")
    message("not a race_top on a shared library: ${rule}")
    math(EXPR rejected "${rejected} + 1")
  endif()
endforeach()
if(rejected GREATER 0)
  message(FATAL_ERROR "${rejected} suppression(s) in ${SUPP} can match a frame of ours")
endif()
message("no suppression in ${SUPP} can match a frame of ours")
