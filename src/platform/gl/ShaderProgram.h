#pragma once

#include <string>

#include <glm/glm.hpp>
#include "platform/gl/GlApi.h"

namespace engine::gl {

// A linked vertex + fragment program. Sources are written in the subset that both desktop
// GLSL 3.30 and GLSL ES 3.00 accept; the version line is added here.
class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // False with a logged error when a stage doesn't compile or the program doesn't link.
    bool build(const std::string& name, const std::string& vertex, const std::string& fragment);
    void use() const { glUseProgram(program_); }
    GLint uniform(const char* name) const { return glGetUniformLocation(program_, name); }

    void set(const char* name, float v) const { glUniform1f(uniform(name), v); }
    void set(const char* name, int v) const { glUniform1i(uniform(name), v); }
    void set(const char* name, const glm::vec2& v) const { glUniform2f(uniform(name), v.x, v.y); }
    void set(const char* name, const glm::vec3& v) const { glUniform3f(uniform(name), v.x, v.y, v.z); }
    void set(const char* name, const glm::vec4& v) const { glUniform4f(uniform(name), v.x, v.y, v.z, v.w); }
    void set(const char* name, const glm::mat4& m) const;

private:
    GLuint program_ = 0;
};

}  // namespace engine::gl
