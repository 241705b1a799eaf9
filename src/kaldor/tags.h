// The chunk tags of the 3DS format, named as the format's table names them.
// Only the tags that brennik reads, skips on purpose or writes in its tests
// and generators are listed; any other value is a chunk nobody reads.
// Self-contained, so that the tests, examples, bench and fuzz seeds can
// name tags without the rest of the reader.
#pragma once

#include <cstdint>

namespace kaldor {

enum class Tag : std::uint16_t {
    // The file and its versions
    main = 0x4D4D,         // the outermost chunk
    m3d_version = 0x0002,  // file version
    mdata = 0x3D3D,        // the 3D editor's data: objects, materials, settings
    mesh_version = 0x3D3E, // mesh version
    master_scale = 0x0100,
    kfdata = 0xB000, // the keyframer's data

    // Colours and percentages
    colour_f = 0x0010,      // three floats
    colour_24 = 0x0011,     // three bytes
    lin_colour_24 = 0x0012, // three bytes, gamma corrected
    int_percentage = 0x0030,
    float_percentage = 0x0031,

    // Settings of the scene
    solid_bgnd = 0x1200, // background colour
    use_solid_bgnd = 0x1201,
    ambient_light = 0x2100,
    fog = 0x2200,
    use_fog = 0x2201,
    fog_bgnd = 0x2210,

    // Named objects
    named_object = 0x4000,
    obj_hidden = 0x4010,
    obj_vis_lofter = 0x4011,
    obj_doesnt_cast = 0x4012,

    // Triangle meshes
    n_tri_object = 0x4100,
    point_array = 0x4110,
    point_flag_array = 0x4111,
    face_array = 0x4120,
    msh_mat_group = 0x4130, // material group
    tex_verts = 0x4140,     // mapping coordinates
    smooth_group = 0x4150,
    mesh_matrix = 0x4160,

    // Lights and cameras
    n_direct_light = 0x4600,
    dl_spotlight = 0x4610,
    dl_off = 0x4620,
    dl_attenuate = 0x4625,
    dl_inner_range = 0x4659,
    dl_multiplier = 0x465B,
    n_camera = 0x4700,
    cam_ranges = 0x4720,

    // Materials
    mat_entry = 0xAFFF,
    mat_name = 0xA000,
    mat_ambient = 0xA010,
    mat_diffuse = 0xA020,
    mat_specular = 0xA030,
    mat_shininess = 0xA040,
    mat_transparency = 0xA050,
    mat_self_illum = 0xA080,
    mat_shading = 0xA100,
    mat_texmap = 0xA200,  // texture map
    mat_reflmap = 0xA220, // reflection map
    mat_bumpmap = 0xA230, // bump map
    mat_mapname = 0xA300, // a map's file name
    mat_acubic = 0xA310,  // automatic cubic reflection
    mat_map_tiling = 0xA351,
};

// The tag's value as the file stores it.
constexpr std::uint16_t raw(Tag tag) {
    return static_cast<std::uint16_t>(tag);
}

} // namespace kaldor
