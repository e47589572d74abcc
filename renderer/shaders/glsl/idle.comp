#version 450
// An empty dispatch: it keeps the GPU out of its low-power state between frames.
layout(local_size_x = 1) in;
void main() {
}
