// The software part of a frame: what goes into the screen buffer between the
// window's clear and the upload. The intro and the frame exporter run it alike.
#pragma once

// The back layer cleared, the cube's frame drawn into it, the typer paced
// (perhaps typing one character into the front layer).
void intro_compose_software();
