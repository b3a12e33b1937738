# Where an installed tree puts things, and the Debian package made from it.
#
# The libraries are private to the program: they go into one folder of their own
# (lib/<triplet>/qvxelbo-plus), where the runtime library also finds the module and
# the host libraries it loads by name, exactly as it finds them beside itself in the
# build tree. Executables reach that folder through an RPATH relative to themselves,
# so the tree runs from any prefix.
include(GNUInstallDirs)

set(QV_PACKAGE_NAME qvxelbo-plus)
# Under the multiarch folder where there is one, as Debian keeps private libraries.
if(CMAKE_LIBRARY_ARCHITECTURE)
    set(QV_INSTALL_PRIVATE_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/${QV_PACKAGE_NAME})
else()
    set(QV_INSTALL_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/${QV_PACKAGE_NAME})
endif()
file(RELATIVE_PATH QV_BIN_TO_PRIVATE_LIBDIR
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QV_INSTALL_PRIVATE_LIBDIR})
# The program's own data (the font aliases), found from the programs' folder in the
# build tree as in an installed one.
set(QV_INSTALL_PKGDATADIR ${CMAKE_INSTALL_DATADIR}/${QV_PACKAGE_NAME})
file(RELATIVE_PATH QV_BIN_TO_PKGDATADIR
    /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${QV_INSTALL_PKGDATADIR})

# qv_install_library(<target>): a shared library of the program, found by its
# neighbours through $ORIGIN.
function(qv_install_library target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} LIBRARY DESTINATION ${QV_INSTALL_PRIVATE_LIBDIR} COMPONENT program)
endfunction()

# qv_install_executable(<target>): a program users run.
function(qv_install_executable target)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${QV_BIN_TO_PRIVATE_LIBDIR}")
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
endfunction()
