// The canvas's WebGL context, made while the program is still on its way
// (placed before the program's own code by the link, run once the script has
// asked for the WebAssembly): the browser's first WebGL context of a page
// costs a few hundred milliseconds of its thread (the GPU side set up, every
// extension enabled), which would otherwise fall between Retro! and the
// intro's first frame. os_gl.cpp asks for the same attributes (a canvas keeps
// the context of its first request), so that its context is this one.
Module.webGLAttributes = {alpha: false, depth: true, stencil: false, antialias: false,
                          preserveDrawingBuffer: true};
setTimeout(function() {
  var canvas = Module.canvas;
  if (!canvas || !canvas.getContext) return;
  var gl;
  try {
    gl = canvas.getContext("webgl", Module.webGLAttributes);
  } catch (e) {
    return;
  }
  if (!gl) return;
  // What emscripten's GL layer enables on a new context, enabled now.
  (gl.getSupportedExtensions() || []).forEach(function(name) {
    if (name.indexOf("lose_context") < 0 && name.indexOf("debug") < 0) gl.getExtension(name);
  });
}, 0);
