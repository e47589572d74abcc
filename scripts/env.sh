# Sourced by the scripts: where the build lives and how tests reach a display and Vulkan.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${TIVRA_BUILD_DIR:-$root/build}
jobs=${TIVRA_JOBS:-$(nproc)}
lavapipe_icd=$(ls /usr/share/vulkan/icd.d/lvp_icd.*.json 2>/dev/null | head -n 1 || true)
if [ -n "$lavapipe_icd" ]; then export VK_ICD_FILENAMES="$lavapipe_icd"; fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tivra-ccache}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

configure() { # configure <build dir> [cmake args...]
    local dir=$1; shift
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
