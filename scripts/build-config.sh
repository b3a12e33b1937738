# Sourced by the scripts: the build type and the build folder they share.
# QV_BUILD_TYPE (default RelWithDebInfo) chooses the configuration; another type
# than the default builds into build-<type>/ (build-debug/ for Debug), so both
# can stand side by side. QV_BUILD_DIR names the folder outright.
build_type=${QV_BUILD_TYPE:-RelWithDebInfo}
if [ "$build_type" = RelWithDebInfo ]; then
    build=${QV_BUILD_DIR:-$root/build}
else
    build=${QV_BUILD_DIR:-$root/build-${build_type,,}}
fi
