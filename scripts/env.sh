# Sourced by the scripts: where the build lives and how tests reach a display and Vulkan.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TIVRA_BUILD_DIR:-$root/build}
jobs=${TIVRA_JOBS:-$(nproc)}
lavapipe_icd=$(ls /usr/share/vulkan/icd.d/lvp_icd.*.json 2>/dev/null | head -n 1 || true)
if [ -n "$lavapipe_icd" ]; then export VK_ICD_FILENAMES="$lavapipe_icd"; fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tivra-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# Paths below the checkout are hashed relative to it and the working folder is left out,
# so a fresh clone in another folder hits the cache that an earlier build filled.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=1
# Depend mode takes the headers from the compiler's own dependency file, so a miss costs one
# compiler run, not a separate preprocessor pass first.
export CCACHE_DEPEND=${CCACHE_DEPEND:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-include_file_ctime,include_file_mtime,pch_defines,time_macros}

configure() { # configure <build dir> [cmake args...]
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
