# Run by cpack after it has installed each package's files and before it
# packs them: puts in what Debian asks of every package that cmake --install
# leaves out.  Each package gets /usr/share/doc/<package>/copyright and
# changelog.gz; man pages are gzipped (-9n, as dh_compress does, so that
# the same files give the same bytes).
find_program(gzip gzip REQUIRED)
set(debian_files ${CPACK_ORVALUNE_DEBIAN_FILES})

# With more than one package, each component's files lie in a folder of its
# own, named after the component; with one, they lie right there.
if(IS_DIRECTORY ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
  set(staged .)
else()
  file(GLOB staged LIST_DIRECTORIES true RELATIVE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}
       ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
endif()

set(found FALSE)
foreach(component IN LISTS staged)
  set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
  if(NOT IS_DIRECTORY ${root})
    continue()
  endif()
  set(found TRUE)
  string(TOUPPER "${component}" upper)
  set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
  if(NOT package)
    set(package ${CPACK_PACKAGE_NAME})
  endif()

  set(doc ${root}/share/doc/${package})
  file(MAKE_DIRECTORY ${doc})
  file(COPY_FILE ${debian_files}/copyright ${doc}/copyright)
  file(COPY_FILE ${debian_files}/changelog ${doc}/changelog)
  file(GLOB_RECURSE man_pages ${root}/share/man/*.[1-9])
  foreach(file IN ITEMS ${doc}/changelog ${man_pages})
    execute_process(COMMAND ${gzip} -9nf ${file} COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endforeach()
if(NOT found)
  message(FATAL_ERROR "No staged files under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
