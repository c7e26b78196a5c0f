/*
 * Creates, fills and deletes the GL textures behind the sprite atlas. Each operation that calls GL
 * first makes sure a context is current. The handle returned by create_texture carries both the
 * texture's kind and its GL name, so upload and release need no table to look them up.
 */
#include "gl_atlas_backend.h"

#include <algorithm>

#include "gl.h"

namespace zuda_gl {
namespace {

using zuda::scene::AtlasTextureKind;

// How GL stores the texels, and the layout of the bytes handed to it.
struct PixelFormat {
  GLint internal_format;
  GLenum format;
};

// Creation and upload both ask here, so the bytes sent match the storage. Any kind other than
// Monochrome gets four channels.
PixelFormat pixel_format(AtlasTextureKind kind) {
  return kind == AtlasTextureKind::Monochrome ? PixelFormat{GL_R8, GL_RED} : PixelFormat{GL_RGBA8, GL_BGRA};
}

}  // namespace

std::int32_t GlAtlasBackend::max_texture_side() const {
  return std::min(zuda::platform::kMaxAtlasTextureSide, device_->max_texture_size());
}

// The texture comes back cleared to transparent. At most eight stale errors are drained
// beforehand, so the loop ends even if the context keeps reporting them.
xstd::Result<zuda::platform::BackendTexture> GlAtlasBackend::create_texture(
    geometry::Size<geometry::DevicePixels> size, AtlasTextureKind kind) {
  device_->ensure_current();
  const PixelFormat format = pixel_format(kind);
  const GLsizei width = size.width.value;
  const GLsizei height = size.height.value;

  // Errors left from earlier calls must not be taken for this one's.
  for (int stale = 0; stale < 8 && glGetError() != GL_NO_ERROR; ++stale) {
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // The null pointer allocates storage without filling it. This is the call that fails when the
  // size is too large or memory runs out.
  glTexImage2D(GL_TEXTURE_2D, 0, format.internal_format, width, height, 0, format.format, GL_UNSIGNED_BYTE, nullptr);
  if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
    // No handle is returned on failure, so the name has to be deleted here.
    glDeleteTextures(1, &texture);
    return xstd::fail("failed to create a {}×{} atlas texture: GL error 0x{:04x}", width, height, error);
  }

  // A new texture's pixels are undefined until written: clear them through a
  // framebuffer of this context (framebuffers are not shared).
  GLuint framebuffer = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  constexpr GLfloat kTransparent[4] = {0, 0, 0, 0};
  glClearBufferfv(GL_COLOR, 0, kTransparent);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &framebuffer);
  // A kind of value 1 with GL name 7 gives 0x100000007. The kind is widened to 64 bits before the
  // shift, which would otherwise push it out of a 32-bit value.
  return zuda::platform::BackendTexture{(std::uint64_t{static_cast<std::uint32_t>(kind)} << 32) | texture};
}

// The bytes must cover the whole region without row padding: width * height for monochrome
// textures, four times that for the others.
void GlAtlasBackend::upload(zuda::platform::BackendTexture texture,
                            const geometry::Bounds<geometry::DevicePixels>& region,
                            std::span<const std::uint8_t> bytes) {
  device_->ensure_current();
  glBindTexture(GL_TEXTURE_2D, gl_texture_name(texture));
  // GL's default alignment of 4 would read a monochrome row 5 pixels wide as 8 bytes and skew the
  // image. The setting belongs to the context, and any context of the group may be current, so it
  // is set on each upload.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const auto kind = static_cast<AtlasTextureKind>(texture.id >> 32);
  glTexSubImage2D(GL_TEXTURE_2D, 0, region.origin.x.value, region.origin.y.value, region.size.width.value,
                  region.size.height.value, pixel_format(kind).format, GL_UNSIGNED_BYTE, bytes.data());
}

// GL may hand the name out again after this, so the handle must not be used any more.
void GlAtlasBackend::release(zuda::platform::BackendTexture texture) {
  device_->ensure_current();
  const GLuint name = gl_texture_name(texture);
  glDeleteTextures(1, &name);
}

}  // namespace zuda_gl
