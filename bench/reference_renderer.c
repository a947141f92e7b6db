/* A minimal instanced renderer: it draws the triangles of one recorded frame of the game's
 * world the way the game's renderer does (the same shader programs, the same 1024 x 1024 16-bit
 * shadow map, one instanced draw per recorded draw) and nothing more: every buffer is uploaded
 * once, and a frame is the draws and the swap. reference_bench records a frame (FrameRecord)
 * and compares the game's CPU time a frame with this program's.
 *
 *   reference_renderer FRAME_FILE FRAMES
 *
 * prints "frames=N cpu_ms=C frame_ms=F": the CPU time of all the program's threads a frame
 * (the software rasteriser's included) and the median wall time of a frame. SDL2 opens a
 * window of the frame's size (needs a display), libepoxy finds OpenGL 3.3 core. */
#include <SDL.h>
#include <epoxy/gl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* A copy is six vec4 attributes, 24 floats or 96 bytes, and this number sets both how much is read
   per copy and the stride in the vertex arrays. */
enum { kFloatsPerCopy = 24, kShadowMapSize = 1024 };
/* The pass and stencil numbers are compared with the integers that FrameWriter in
   reference_bench.cpp casts from its own enums, so the two sides must keep the same values. */
enum { kPassShadow = 0, kPassOpaque = 1, kPassSeeThrough = 2 };
enum { kStencilNone = 0, kStencilMark = 1, kStencilInside = 2 };

/* Read from the file as raw bytes, so the fields must stay in the order FrameWriter writes them.
   With 4-byte ints and floats that is 4 + 3 + 32 + 18 + 3 = 60 values, 240 bytes, with no padding. */
typedef struct {
  int x, y, w, h;
  float background[3];
  float view_proj[16], light_view_proj[16];
  float eye[3], forward[3], to_light[3], light_color[3], sky[3], ground[3];
  float normal_offset, orthographic, shadow_strength;
} View;

typedef struct {
  GLuint vbo, ibo;
  GLsizei index_count;
} Mesh;

/* The first six fields come from the file, though main fills them one by one because the GL names
   after them do not. count is the number of instances, and copies is the buffer of their
   per-instance data. */
typedef struct {
  int view, pass, mesh, mirrored, stencil, count;
  GLuint vao, copies;
} Draw;

/* The frame file, shared by the Read functions. They consume it strictly in sequence, so the order
   of the calls in main is the file format. */
static FILE* in;

static void Fail(const char* what) {
  fprintf(stderr, "reference_renderer: %s\n", what);
  exit(1);
}

static void Read(void* into, size_t bytes) {
  if (fread(into, 1, bytes, in) != bytes) Fail("the frame file ends too soon");
}

static int32_t ReadInt(void) {
  int32_t v;
  Read(&v, sizeof v);
  return v;
}

static void* ReadArray(size_t count, size_t size) {
  /* The limit is on elements, 268,435,456 of them, not bytes. It also catches a negative count
     from the file, which becomes a huge number when cast to size_t. */
  if (count > (1u << 28)) Fail("the frame file holds an array too large");
  /* The extra byte keeps an empty array from being a malloc of zero, which may return NULL and
     look like a lack of memory. ReadText also puts its terminator there. */
  void* p = malloc(count * size + 1);
  if (!p) Fail("out of memory");
  Read(p, count * size);
  return p;
}

static char* ReadText(void) {
  int32_t n = ReadInt();
  char* text = ReadArray((size_t)n, 1);
  text[n] = 0;
  return text;
}

static GLuint Stage(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  GLint ok = 0;
  glShaderSource(s, 1, &source, NULL);
  glCompileShader(s);
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) Fail("a recorded shader does not compile");
  return s;
}

static GLuint Program(const char* vertex, const char* fragment) {
  GLuint p = glCreateProgram();
  GLint ok = 0;
  glAttachShader(p, Stage(GL_VERTEX_SHADER, vertex));
  glAttachShader(p, Stage(GL_FRAGMENT_SHADER, fragment));
  glLinkProgram(p);
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) Fail("a recorded program does not link");
  return p;
}

/* Mark writes 1 wherever the draw covers a pixel, even where the depth test rejects it (the second
   operation is also GL_REPLACE). Inside then passes where that 1 stands and writes nothing. None
   puts the write mask back to 0xFF, because glClear obeys the mask and would otherwise leave old
   marks behind. */
static void SetStencil(int use) {
  if (use == kStencilNone) {
    glDisable(GL_STENCIL_TEST);
    glStencilMask(0xFF);
  } else if (use == kStencilMark) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
    glStencilMask(0xFF);
  } else {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glStencilMask(0x00);
  }
}

/* Serves both the lit and the see-through program, since uniforms belong to a program and must be
   set for both. A uniform that a program does not use has location -1, which GL silently ignores. */
static void UseLit(GLuint p, const View* v) {
  glUseProgram(p);
  glUniformMatrix4fv(glGetUniformLocation(p, "u_view_proj"), 1, GL_FALSE, v->view_proj);
  glUniformMatrix4fv(glGetUniformLocation(p, "u_light_view_proj"), 1, GL_FALSE, v->light_view_proj);
  glUniform1f(glGetUniformLocation(p, "u_normal_offset"), v->normal_offset);
  glUniform3fv(glGetUniformLocation(p, "u_light_dir"), 1, v->to_light);
  glUniform3fv(glGetUniformLocation(p, "u_eye"), 1, v->eye);
  glUniform3fv(glGetUniformLocation(p, "u_view_forward"), 1, v->forward);
  glUniform1f(glGetUniformLocation(p, "u_orthographic"), v->orthographic);
  glUniform3fv(glGetUniformLocation(p, "u_light_color"), 1, v->light_color);
  glUniform3fv(glGetUniformLocation(p, "u_sky"), 1, v->sky);
  glUniform3fv(glGetUniformLocation(p, "u_ground"), 1, v->ground);
  glUniform1f(glGetUniformLocation(p, "u_shadow_strength"), v->shadow_strength);
  /* Texture unit 1, where main binds the shadow map before the lit passes. */
  glUniform1i(glGetUniformLocation(p, "u_shadow_map"), 1);
}

/* Goes through the draws in their recorded order, which matters for stencil marks, to be laid
   before the draws that test them, and for blending. It leaves the winding at GL_CCW and, if it
   used the stencil, the stencil off with its mask open. */
static void DrawPass(const Draw* draws, int n, int view, int pass, const Mesh* meshes, int stencil) {
  for (int i = 0; i < n; ++i) {
    const Draw* d = &draws[i];
    if (d->view != view || d->pass != pass) continue;
    if (stencil) SetStencil(d->stencil);
    /* Clockwise triangles face front here, and mirroring a copy reverses its winding, so mirrored
       draws flip the rule. Otherwise culling would drop their near sides and show the far ones. */
    glFrontFace(d->mirrored ? GL_CCW : GL_CW);
    glBindVertexArray(d->vao);
    glDrawElementsInstanced(GL_TRIANGLES, meshes[d->mesh].index_count, GL_UNSIGNED_INT, NULL, d->count);
  }
  glBindVertexArray(0);
  glFrontFace(GL_CCW);
  if (stencil) SetStencil(kStencilNone);
}

static double Seconds(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int CompareDoubles(const void* a, const void* b) {
  double x = *(const double*)a, y = *(const double*)b;
  /* Subtracting and converting to int would lose fractions: 16.2 and 16.5 would compare as equal.
     This gives -1, 0 or 1. */
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 3) Fail("usage: reference_renderer FRAME_FILE FRAMES");
  in = fopen(argv[1], "rb");
  if (!in) Fail("cannot open the frame file");
  const int frames = atoi(argv[2]);
  char magic[8];
  Read(magic, sizeof magic);
  if (memcmp(magic, "ZLFRAME1", 8) != 0) Fail("not a recorded frame");
  /* The size and the shader texts come first in the file, so the window can be opened at the right
     size. The meshes and draws are read after the context exists and go straight into GL buffers. */
  const int width = ReadInt(), height = ReadInt();
  char *lit_vertex = ReadText(), *lit_fragment = ReadText(), *see_through_fragment = ReadText();
  char *depth_vertex = ReadText(), *depth_fragment = ReadText();

  if (SDL_Init(SDL_INIT_VIDEO) != 0) Fail(SDL_GetError());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window =
      SDL_CreateWindow("reference", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, SDL_WINDOW_OPENGL);
  if (!window) Fail(SDL_GetError());
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) Fail(SDL_GetError());
  /* No waiting for the display's refresh, so that the wall times measure the work of a frame. */
  SDL_GL_SetSwapInterval(0);

  const GLuint lit = Program(lit_vertex, lit_fragment), see_through = Program(lit_vertex, see_through_fragment);
  const GLuint depth = Program(depth_vertex, depth_fragment);

  const int mesh_count = ReadInt();
  Mesh* meshes = calloc((size_t)mesh_count + 1, sizeof(Mesh));
  for (int i = 0; i < mesh_count; ++i) {
    const int floats = ReadInt();
    float* vertices = ReadArray((size_t)floats, sizeof(float));
    const int indices = ReadInt();
    uint32_t* index = ReadArray((size_t)indices, sizeof(uint32_t));
    glGenBuffers(1, &meshes[i].vbo);
    glBindBuffer(GL_ARRAY_BUFFER, meshes[i].vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(floats * sizeof(float)), vertices, GL_STATIC_DRAW);
    glGenBuffers(1, &meshes[i].ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshes[i].ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(indices * sizeof(uint32_t)), index, GL_STATIC_DRAW);
    meshes[i].index_count = indices;
    free(vertices);
    free(index);
  }
  const int view_count = ReadInt();
  View* views = ReadArray((size_t)view_count, sizeof(View));
  const int draw_count = ReadInt();
  Draw* draws = calloc((size_t)draw_count + 1, sizeof(Draw));
  for (int i = 0; i < draw_count; ++i) {
    Draw* d = &draws[i];
    int32_t head[6];
    Read(head, sizeof head);
    d->view = head[0], d->pass = head[1], d->mesh = head[2], d->mirrored = head[3], d->stencil = head[4];
    d->count = head[5];
    /* Both numbers are used later as array indices without another check. */
    if (d->mesh < 0 || d->mesh >= mesh_count || d->view < 0 || d->view >= view_count) Fail("a draw out of range");
    float* copies = ReadArray((size_t)d->count * kFloatsPerCopy, sizeof(float));
    /* A vertex array per draw records the mesh's buffers and the draw's own copies together, so
       drawing needs just one bind. The attribute pointers take whichever GL_ARRAY_BUFFER is bound
       when they are set, hence the mesh's buffer first and the copies' buffer later. */
    glGenVertexArrays(1, &d->vao);
    glBindVertexArray(d->vao);
    glBindBuffer(GL_ARRAY_BUFFER, meshes[d->mesh].vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), NULL);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), (void*)(3 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshes[d->mesh].ibo);
    glGenBuffers(1, &d->copies);
    glBindBuffer(GL_ARRAY_BUFFER, d->copies);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)((size_t)d->count * kFloatsPerCopy * sizeof(float)), copies,
                 GL_STATIC_DRAW);
    /* Attributes 2 to 7 lie at byte offsets 0, 16, 32, 48, 64 and 80 of a copy. The divisor of 1
       moves them on once per instance instead of once per vertex. */
    for (GLuint a = 0; a < 6; ++a) {
      glEnableVertexAttribArray(2 + a);
      glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, kFloatsPerCopy * sizeof(float),
                            (void*)(a * 4 * sizeof(float)));
      glVertexAttribDivisor(2 + a, 1);
    }
    glBindVertexArray(0);
    free(copies);
  }
  fclose(in);

  GLuint shadow_tex = 0, shadow_fbo = 0;
  glGenTextures(1, &shadow_tex);
  glBindTexture(GL_TEXTURE_2D, shadow_tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, NULL);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  /* Makes sampling return the result of a depth comparison, not the depth itself; with linear
     filtering, neighbouring results may be blended into softer edges. */
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadow_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_tex, 0);
  /* The framebuffer has depth and no colour, so drawing to and reading from colour buffers is
     turned off. */
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  double* wall = calloc((size_t)frames + 1, sizeof(double));
  /* Waits for the uploads to finish, so that their cost stays out of the timed frames. */
  glFinish();
  const double cpu_start = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  for (int f = 0; f < frames; ++f) {
    const double t0 = Seconds(CLOCK_MONOTONIC);
    SDL_PumpEvents();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    /* The views share one shadow map, so each view must fill it and draw with it before the next
       one clears it. */
    for (int v = 0; v < view_count; ++v) {
      const View* view = &views[v];
      glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
      glViewport(0, 0, kShadowMapSize, kShadowMapSize);
      glDisable(GL_SCISSOR_TEST);
      glDisable(GL_BLEND);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_TRUE);
      /* Cleared even when the view casts no shadows, so that the lit shaders find the farthest
         depth and not the previous view's shadows. */
      glClear(GL_DEPTH_BUFFER_BIT);
      if (view->shadow_strength > 0) {
        glUseProgram(depth);
        glUniformMatrix4fv(glGetUniformLocation(depth, "u_view_proj"), 1, GL_FALSE, view->light_view_proj);
        glEnable(GL_POLYGON_OFFSET_FILL);
        /* Pushes the stored depths slightly away from the light, so that surfaces do not shadow
           themselves through rounding. */
        glPolygonOffset(2.0f, 4.0f);
        glEnable(GL_CULL_FACE);
        DrawPass(draws, draw_count, v, kPassShadow, meshes, 0);
        glDisable(GL_CULL_FACE);
        glDisable(GL_POLYGON_OFFSET_FILL);
      }
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(view->x, view->y, view->w, view->h);
      /* glClear ignores the viewport but obeys the scissor, which keeps this view's clear inside
         its own rectangle. */
      glScissor(view->x, view->y, view->w, view->h);
      glEnable(GL_SCISSOR_TEST);
      glClearColor(view->background[0], view->background[1], view->background[2], 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, shadow_tex);
      glActiveTexture(GL_TEXTURE0);
      UseLit(lit, view);
      glEnable(GL_CULL_FACE);
      DrawPass(draws, draw_count, v, kPassOpaque, meshes, 1);
      glDisable(GL_CULL_FACE);
      UseLit(see_through, view);
      glEnable(GL_BLEND);
      /* Alpha has its own factors so that the window stays opaque: 0.5 over 1 gives 0.5 + 1 x 0.5
         = 1, where GL_SRC_ALPHA would give 0.75. */
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      /* See-through draws are still tested against the opaque depths but do not hide one another.
         The mask must be on again afterwards, because glClear obeys it too. */
      glDepthMask(GL_FALSE);
      DrawPass(draws, draw_count, v, kPassSeeThrough, meshes, 1);
      glDepthMask(GL_TRUE);
      glDisable(GL_BLEND);
      glDisable(GL_SCISSOR_TEST);
    }
    SDL_GL_SwapWindow(window);
    wall[f] = (Seconds(CLOCK_MONOTONIC) - t0) * 1000;
  }
  const double cpu_ms = (Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_start) * 1000 / (frames > 0 ? frames : 1);
  qsort(wall, (size_t)frames, sizeof(double), CompareDoubles);
  /* reference_bench reads the first line of this output and finds the numbers by their names. The
     median is the element at frames / 2 after sorting: for 120 frames index 60, the upper of the
     two middle ones. */
  printf("frames=%d cpu_ms=%.3f frame_ms=%.3f\n", frames, cpu_ms, frames > 0 ? wall[frames / 2] : 0.0);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  free(wall);
  free(draws);
  free(views);
  free(meshes);
  free(lit_vertex), free(lit_fragment), free(see_through_fragment), free(depth_vertex), free(depth_fragment);
  return 0;
}
