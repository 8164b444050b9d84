// The 72 source pictures of the demo's atlas. Each painter draws into a
// layer the size of its row's trimmed rectangle, with shapes that reach all
// four edges of it, so that the picture's opaque bounds are that rectangle;
// the layer is then placed at (xoffset, yoffset) in a transparent picture of
// the row's source size. Edges of round and smooth shapes are anti-aliased
// through signed distances (cov / feather in paint.h).
#include <math.h>
#include <string.h>

#include <functional>
#include <map>
#include <string>

#include "atlas.h"
#include "paint.h"

namespace atlas {
namespace {

const float kPi = 3.14159265358979f;
inline float sq(float v) { return v * v; }
const Col kWhite{1, 1, 1};

// The same numbers as half(), because layer coordinates start at 0; this one is used as a point,
// the other as half extents.
V2 centre(const Layer &L) { return {L.w * 0.5f, L.h * 0.5f}; }
V2 half(const Layer &L) { return {L.w * 0.5f, L.h * 0.5f}; }

// ---- boxes ----

// A plain box: solid colour with a gentle vertical gradient and a one-pixel
// bevel (lighter top and left edge, darker bottom and right edge).
void plain_box(Layer &L, Col top, Col bottom, Col light, Col dark) {
  L.shade([&](V2 p, Col *o) {
    Col c = mix(top, bottom, p.y / L.h);
    // Pixel centres lie at 0.5, 1.5 and so on, so this picks exactly the first column and the
    // first row.
    if (p.x < 1 || p.y < 1) c = mix(c, light, 0.6f);
    if (p.x > L.w - 1 || p.y > L.h - 1) c = mix(c, dark, 0.6f);
    *o = c;
    // Full alpha everywhere makes the opaque bounds equal the layer.
    return 1.0f;
  });
}

// A soft-edged box: rounded corners, an alpha ramp of `f` pixels at the
// border and a faint highlight along the top.
void soft_box(Layer &L, Col top, Col bottom, float radius, float f) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_roundbox(p, centre(L), half(L), radius);
    Col c = mix(top, bottom, p.y / L.h);
    // A bell curve centred 7 pixels below the top. The second factor takes it to 0 at the border,
    // so the highlight does not run into the soft edge.
    float hl = expf(-sq((p.y - 7.0f) / 4.0f)) * clamp01(-d / 6.0f);
    *o = mix(c, kWhite, 0.25f * hl);
    // Along a straight side the outermost pixel centre has d = -0.5. With f = 4 that gives
    // smooth(0.25), about 0.16: faint, but not 0, so the bounds still reach the edge.
    return feather(d, f);
  });
}

// A brushed box: fine horizontal streaks, a diagonal sheen, a darker rim.
void brushed_box(Layer &L, Col base, uint32_t seed) {
  L.shade([&](V2 p, Col *o) {
    // The noise changes 45 times faster down than across, which draws it out into horizontal
    // streaks.
    float n = fbm(p.x * 0.02f, p.y * 0.9f, seed, 5);
    // Ranges from 0.78 to 1.14; what rises above full brightness is clamped when paint() converts
    // to bytes.
    float tone = 0.78f + 0.36f * n;
    float sheen = expf(-sq((p.x - p.y * 0.7f - L.w * 0.25f) / (L.w * 0.22f))) * 0.13f;
    Col c = scale(base, tone);
    c = {c.r + sheen, c.g + sheen, c.b + sheen};
    float d = sd_box(p, centre(L), half(L));
    // Catches the two outermost pixels of each side, whose centres lie 0.5 and 1.5 inside.
    if (d > -1.6f) c = scale(c, 0.72f);
    *o = c;
    return cov(d);
  });
}

// A square tile of paper or card with fine grain and rounded corners.
void tile(Layer &L, Col base, float radius, uint32_t seed) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_roundbox(p, centre(L), half(L), radius);
    // Smooth noise plus a weaker value per pixel, together between -0.75 and 0.75, so the tone
    // below moves by at most 7.5 percent.
    float g = fbm(p.x * 0.35f, p.y * 0.35f, seed, 3) - 0.5f + (hash2((int)p.x, (int)p.y, seed) - 0.5f) * 0.5f;
    float edge = clamp01(-d / 4.0f);
    Col c = scale(base, 1.0f + 0.10f * g);
    // The rim is darkened to 85 percent here and lifted by 0.05 in the next step. At the very edge
    // a tone of 0.96 drops to about 0.87, while 0.09 rises to about 0.13, so dark tiles get a
    // lighter rim.
    c = mix(scale(c, 0.85f), c, edge);
    c = {c.r + 0.05f * (1 - edge), c.g + 0.05f * (1 - edge), c.b + 0.05f * (1 - edge)};
    *o = c;
    return cov(d);
  });
}

// Signed distance of a rough, hand-cut rectangle filling the layer: the
// border wanders up to `amp` pixels inwards and as much outwards (where the
// layer cuts it off).
float ragged_box(const Layer &L, V2 p, float inset, float amp, uint32_t seed) {
  float d = sd_box(p, centre(L), {L.w * 0.5f - inset, L.h * 0.5f - inset});
  // Noise of 0 adds amp and pulls the border inwards; noise near 1 subtracts almost amp and pushes
  // it out. With an inset of 1 and amp 1.6 the border can pass the layer's edge by 0.6 pixels.
  return d + amp * (1.0f - 2.0f * fbm(p.x * 0.22f, p.y * 0.22f, seed, 3));
}

// One noise value drives both the tone and the gaps, so the more transparent places are also the
// darker ones.
void rough_square(Layer &L, Col base, float texture, uint32_t seed) {
  L.shade([&](V2 p, Col *o) {
    float d = ragged_box(L, p, 1.0f, 1.6f, seed);
    float t = fbm(p.x * 0.08f, p.y * 0.6f, seed + 7, 4);
    *o = scale(base, 0.92f + 0.16f * t);
    // A texture of 0 makes the factor 1 and the square solid. With 0.35 the alpha falls to 65
    // percent where t is 0.2 or less and is full from t = 0.7.
    return cov(d) * (1.0f - texture + texture * smooth((t - 0.2f) / 0.5f));
  });
}

// A storm-cloud puff: a clean round ball of dark vapour, lit from above
// (a pale crown over a slate belly), so that heaped puffs read as a cloud
// with a top and a base, and a single one as a clean dark socket.
void storm_puff(Layer &L) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_ellipse(p, centre(L), half(L));
    // Scales the ellipse to a unit circle, so the ball's lighting also works on a layer that is
    // not square.
    V2 q = {(p.x - L.w * 0.5f) / (L.w * 0.5f), (p.y - L.h * 0.5f) / (L.h * 0.5f)};
    // Height of the unit half sphere over q. Outside the circle the root's argument would be
    // negative, hence the max.
    float nz = sqrtf(std::max(0.0f, 1.0f - dot(q, q)));
    // y grows downwards, so -q.y is the part facing up; the weights put the light above, slightly
    // left and in front.
    float light = clamp01(0.55f * (-q.y) + 0.25f * (-q.x) + 0.45f * nz);
    Col c = mix(rgb(34, 37, 48), rgb(150, 156, 174), light * light);
    // A pale spot around a point up and left of the middle. The clamp keeps powf away from
    // negative bases.
    c = mix(c, rgb(196, 200, 214), 0.6f * powf(clamp01(1.0f - len(q - V2{-0.25f, -0.55f})), 3.0f));
    *o = c;
    return cov(d);
  });
}

// A rough square outline drawn with a thick black brush.
void ink_frame(Layer &L, float thickness, uint32_t seed) {
  L.shade([&](V2 p, Col *o) {
    float outer = ragged_box(L, p, 1.0f, 1.4f, seed);
    // Another seed than the outer edge, so the two sides of the stroke wander independently and
    // its width varies.
    float inner = ragged_box(L, p, 1.0f + thickness, 1.0f, seed + 3);
    // Inside the outer shape and outside the inner one: the larger of outer and -inner is negative
    // only between them.
    float d = std::max(outer, -inner);
    float t = fbm(p.x * 0.5f, p.y * 0.5f, seed + 9, 3);
    *o = {0.04f + 0.06f * t, 0.04f + 0.06f * t, 0.05f + 0.06f * t};
    return cov(d);
  });
}

// A cross-hatched black square with a rough border.
void ink_hatch(Layer &L, uint32_t seed) {
  L.shade([&](V2 p, Col *o) {
    float outer = ragged_box(L, p, 1.0f, 1.2f, seed);
    float inner = ragged_box(L, p, 3.5f, 0.8f, seed + 5);
    float border = std::max(outer, -inner);
    // Adding 1000 keeps fmodf's argument positive below the diagonal, and as a multiple of 5 it
    // does not shift the pattern.
    float a1 = fmodf(p.x + p.y, 5.0f), a2 = fmodf(p.x - p.y + 1000.0f, 5.0f);
    // Distance to the middle of each 5-wide band, divided by the root of 2 because x + y changes
    // that much faster than the true distance across the line.
    float h1 = fabsf(a1 - 2.5f) / 1.4142f, h2 = fabsf(a2 - 2.5f) / 1.4142f;
    float hatch = std::max(1.2f - h1, 1.2f - h2);  // > 0 near a line
    // -hatch + 0.5 equals the distance to the nearest line minus 0.7, so lines are 1.4 pixels
    // wide. The max clips them to the outline and the min adds the border.
    float lines = std::min(border, std::max(outer, -hatch + 0.5f));
    *o = {0.05f, 0.05f, 0.06f};
    return cov(lines);
  });
}

// ---- round things ----

void ball(Layer &L, Col c) {
  const float r = std::min(L.w, L.h) * 0.5f;
  // Direction to the light: left, up (y is negative) and towards the viewer.
  const float lx = -0.45f, ly = -0.55f, lz = 0.70f;
  const float ln = sqrtf(lx * lx + ly * ly + lz * lz);
  // Unit light vector plus the view direction (0, 0, 1). Divided by its length hn, this is the
  // half vector the highlight is measured against.
  const float hx = lx / ln, hy = ly / ln, hz = lz / ln + 1.0f;
  const float hn = sqrtf(hx * hx + hy * hy + hz * hz);
  L.shade([&](V2 p, Col *o) {
    V2 q = (p - centre(L)) * (1.0f / r);
    float d = sd_circle(p, centre(L), r);
    // With q this makes the surface normal of a unit sphere; the max keeps antialiased pixels just
    // outside the disc from giving a NaN.
    float nz = sqrtf(std::max(0.0f, 1.0f - dot(q, q)));
    float diff = std::max(0.0f, (q.x * lx + q.y * ly + nz * lz) / ln);
    float shine = powf(std::max(0.0f, (q.x * hx + q.y * hy + nz * hz) / hn), 60.0f);
    // Grows towards the outline, where the normal turns away from the viewer and nz nears 0.
    float rim = powf(1.0f - nz, 3.0f) * 0.35f;
    Col k = scale(c, 0.16f + 0.84f * diff);
    k = mix(k, mix(c, kWhite, 0.5f), rim * std::max(0.0f, q.y));  // bounce light below
    *o = {k.r + shine, k.g + shine, k.b + shine};
    return cov(d);
  });
}

// The pong ball: a white disc with a soft rim.
void ping(Layer &L) {
  const float r = L.w * 0.5f;
  L.shade([&](V2 p, Col *o) {
    float d = sd_circle(p, centre(L), r);
    // Squared below, so the middle stays nearly white and the tint gathers at the rim.
    float t = len(p - centre(L)) / r;
    *o = mix(kWhite, rgb(205, 222, 255), t * t);
    // The ramp lies inside the radius: alpha is one half at d = -2.5, since (0.5 + 2.5) / 6 = 0.5.
    return feather(d, 6.0f);
  });
}

// The colour is the same at every pixel; only the alpha carries the shape.
void soft_disc(Layer &L, Col c, float f) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_ellipse(p, centre(L), half(L));
    *o = c;
    return feather(d, f);
  });
}

// A sun of blue light: a white-hot core, a halo and `rays` soft rays.
void blue_sun(Layer &L, int rays, float turn) {
  L.shade([&](V2 p, Col *o) {
    V2 q = {(p.x - L.w * 0.5f) / (L.w * 0.5f), (p.y - L.h * 0.5f) / (L.h * 0.5f)};
    float r = len(q), th = atan2f(q.y, q.x);
    // The glow and the rays never fall to 0 by themselves, so this window cuts them off at the
    // ellipse and keeps the corners transparent.
    float win = cov(sd_ellipse(p, centre(L), half(L)));
    float glow = expf(-4.2f * r * r);
    // r is a share of the half size; the factor turns the distance from the core's edge at 0.27
    // into pixels, which feather expects.
    float core = feather((r - 0.27f) * L.h * 0.5f, 2.5f);
    // Rays fade outwards but still reach the rim: the ones along the axes
    // touch the edges of the rectangle.
    float ray = powf(0.5f + 0.5f * cosf(rays * (th + turn)), 10.0f) * (0.55f * expf(-2.2f * r) + 0.06f);
    // The parts add up to more than 1 in the middle, where core and glow alone give 1.8.
    float a = clamp01(core + 0.8f * glow + 0.7f * ray);
    // White up to r = 0.18 and light blue by 0.43; the next step takes over from 0.4 and ends in
    // deep blue at the rim.
    Col c = mix(kWhite, rgb(140, 200, 255), clamp01((r - 0.18f) / 0.25f));
    c = mix(c, rgb(30, 80, 255), clamp01((r - 0.4f) / 0.6f));
    c = mix(c, rgb(190, 225, 255), ray * 0.6f * (1 - core));
    *o = c;
    return a * win;
  });
}

// A lens flare: hot centre, halo, a faint ring and four streaks.
void flare(Layer &L, Col tint) {
  L.shade([&](V2 p, Col *o) {
    V2 q = {(p.x - L.w * 0.5f) / (L.w * 0.5f), (p.y - L.h * 0.5f) / (L.h * 0.5f)};
    float r = len(q);
    float win = cov(sd_ellipse(p, centre(L), half(L)));
    float glow = expf(-4.2f * r * r);
    float core = expf(-sq(r / 0.13f));
    // The horizontal and vertical streaks run out to the rectangle's edges.
    float sh = expf(-sq(q.y * L.h * 0.5f / 1.1f)) * (0.85f * powf(clamp01(1 - fabsf(q.x)), 1.3f) + 0.12f);
    // The constant 0.12 keeps the streak alive at q.y = 1, where the power term is 0: about 0.9 *
    // 0.12 = 0.11 of alpha remains there, enough for the bounds to reach the edge.
    float sv = expf(-sq(q.x * L.w * 0.5f / 1.1f)) * (0.85f * powf(clamp01(1 - fabsf(q.y)), 1.3f) + 0.12f);
    // Turns q by 45 degrees, so that s runs along one diagonal and t along the other.
    float s = (q.x + q.y) * 0.7071f, t = (q.x - q.y) * 0.7071f;
    // Narrow across t and gone at |s| = 0.625, so the diagonal streaks stay shorter than the
    // straight ones.
    float d1 = expf(-sq(t * L.w * 0.5f / 0.9f)) * clamp01(1 - fabsf(s) * 1.6f);
    float d2 = expf(-sq(s * L.w * 0.5f / 0.9f)) * clamp01(1 - fabsf(t) * 1.6f);
    // A bell curve over the radius, peaking at 0.64.
    float ring = expf(-sq((r - 0.64f) / 0.045f)) * 0.22f;
    float a = clamp01(core + 0.55f * glow + 0.9f * (sh + sv) + 0.45f * (d1 + d2) + ring);
    *o = mix(kWhite, tint, clamp01(r * 1.7f));
    return a * win;
  });
}

// The layer must be taller than wide: with equal sides the capsule's two end points coincide and
// sd_capsule divides by 0.
void pong_bar(Layer &L) {
  const float r = L.w * 0.5f;
  L.shade([&](V2 p, Col *o) {
    // End points one radius from the top and bottom let the round caps touch both edges.
    float d = sd_capsule(p, {r, r}, {r, L.h - r}, r);
    float nx = (p.x - r) / r;
    // Brightness follows a cylinder's profile, 0.72 at the sides and 1 in the middle, plus a gloss
    // line left of the middle at nx = -0.38.
    float tone = 0.72f + 0.28f * sqrtf(std::max(0.0f, 1 - nx * nx)) +
                 0.22f * expf(-sq((nx + 0.38f) / 0.16f));
    *o = scale(kWhite, std::min(tone, 1.0f));
    return cov(d);
  });
}

// A smooth vertical line: white, with a soft Gaussian profile across.
void smooth_line(Layer &L) {
  L.shade([&](V2 p, Col *o) {
    *o = kWhite;
    // Independent of y, so every row is alike. Alpha rounds to 0 beyond about 6.5 pixels from the
    // middle, which limits how wide a layer this profile can fill.
    return expf(-sq((p.x - L.w * 0.5f) / 2.6f));
  });
}

// A falling rain drop: a round head at the bottom left and the streak it
// leaves, thinning and fading towards the top right; the scene turns it to
// the slant of the rain. `head` is the head's radius as a share of the width.
void rain_streak(Layer &L, float head) {
  const float r1 = L.w * head, r2 = L.w * 0.07f;
  // Both centres are inset by their own radius, so the head touches the left and bottom edges and
  // the tail's end the top and right ones.
  const V2 a = {r1, L.h - r1}, b = {L.w - r2, r2};
  const V2 ba = b - a;
  L.shade([&](V2 p, Col *o) {
    float t = clamp01(dot(p - a, ba) / dot(ba, ba));
    // The radius shrinks evenly from r1 at the head (t = 0) to r2 at the tail (t = 1).
    float d = len(p - (a + ba * t)) - (r1 + (r2 - r1) * t);
    // A round highlight slightly up and left of the head's centre, sized with the head.
    float hl = expf(-(sq(p.x - r1 * 0.7f) + sq(p.y - (L.h - r1 * 1.3f))) / (r1 * r1 * 0.35f));
    Col c = mix(rgb(30, 100, 225), rgb(150, 205, 255), t);
    *o = mix(c, kWhite, clamp01(hl));
    // Alpha fades to 30 percent and not to 0, so the tail's tip still counts for the opaque
    // bounds.
    return cov(d) * (1.0f - 0.7f * t);
  });
}

void stick(Layer &L) {
  const float r = 3.5f;
  // Runs from corner to corner, inset by the radius so that the round ends touch all four edges.
  const V2 a = {r, L.h - r}, b = {L.w - r, r};
  const V2 axis = (b - a) * (1.0f / len(b - a));
  L.shade([&](V2 p, Col *o) {
    float d = sd_capsule(p, a, b, r);
    // The stick's own axes: lengthwise, and the perpendicular distance from its middle line.
    float along = dot(p - a, axis), across = dot(p - a, V2{-axis.y, axis.x});
    // Ten times finer across than along, which gives long fibres.
    float g = vnoise(along * 0.25f, across * 2.5f, 77);
    float shade = 0.82f + 0.18f * clamp01(1 - fabsf(across + 1.0f) / r);
    *o = scale(rgb(250, 248, 240), shade * (0.92f + 0.08f * g));
    return cov(d);
  });
}

// A thumbprint: an oval of curved ink ridges around a whorl.
void thumbprint(Layer &L) {
  const V2 core = {L.w * 0.5f, L.h * 0.58f};
  L.shade([&](V2 p, Col *o) {
    float d = sd_ellipse(p, centre(L), half(L));
    V2 q = p - core;
    // Unequal factors make the rings oval, and up to 1.8 of added noise bends them so that they do
    // not look drawn with compasses.
    float rr = len({q.x * 1.2f, q.y * 0.95f}) + 1.8f * fbm(p.x * 0.12f, p.y * 0.12f, 31, 3);
    // One ridge for every 2.5 units of rr.
    float ridge = 0.5f + 0.5f * cosf(2 * kPi * rr / 2.5f);
    *o = rgb(40, 46, 84);
    // The gaps between ridges keep an alpha of 0.28, so the bounds follow the whole oval and not
    // just the ridges.
    return feather(d, 1.5f) * (0.28f + 0.67f * smooth((ridge - 0.3f) / 0.4f));
  });
}

// ---- stars ----

void star(Layer &L, Col light, Col dark, float inner) {
  const std::vector<V2> poly = star_polygon((float)L.w, (float)L.h, inner);
  const float by = cosf(36 * kPi / 180);
  // Where star_polygon puts the unit star's origin. It lies below the box's middle, at about 55
  // for a height of 100, because the top tip reaches further than the lower ones.
  const V2 c = {L.w * 0.5f, L.h / (1 + by)};
  L.shade([&](V2 p, Col *o) {
    float d = sd_polygon(p, poly);
    float th = atan2f(p.y - c.y, p.x - c.x) * 180 / kPi + 90.0f;  // 0 at the top tip
    // The added 360 keeps fmodf's argument positive, and 36 centres the range on a tip: th = 80
    // gives 476, then 44, then 8, so 8 degrees past the tip at 72.
    float sector = fmodf(th + 360.0f + 36.0f, 72.0f) - 36.0f;        // -36 .. 36 around a tip
    // Each arm is split along its axis into a light and a dark half, which gives the folded look.
    Col k = sector < 0 ? light : dark;
    float r = len({(p.x - c.x) / L.w, (p.y - c.y) / L.h});
    // The extra white at the centre is gone at r = 0.25.
    k = mix(mix(k, kWhite, 0.35f), k, clamp01(r * 4.0f));
    if (d > -1.0f) k = scale(k, 0.8f);
    *o = k;
    return cov(d);
  });
}

// ---- colour pieces ----

void colour_wheel(Layer &L) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_ellipse(p, centre(L), half(L));
    // The angle taken from q runs from -0.5 to 0.5 turns and hue() wraps the negative half; full
    // saturation is reached at about 0.71 of the radius.
    V2 q = {(p.x - L.w * 0.5f) / (L.w * 0.5f), (p.y - L.h * 0.5f) / (L.h * 0.5f)};
    *o = mix(kWhite, hue(atan2f(q.y, q.x) / (2 * kPi)), clamp01(len(q) * 1.4f));
    return cov(d);
  });
}

void colour_rings(Layer &L) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_ellipse(p, centre(L), half(L));
    // Runs from 0 to 5 between centre and rim, so its whole part numbers the ring and the rest is
    // the place within it.
    float r = len(p - centre(L)) / (L.w * 0.5f) * 5.0f;
    float i = floorf(r), f = r - i;
    // Only the last 15 percent of a ring blend into the next: r = 2.9 gives f = 0.9 and a blend of
    // about 0.26 from hue 2/6 to 3/6.
    float blend = smooth((f - 0.85f) / 0.15f);
    *o = mix(hue(i / 6.0f), hue((i + 1) / 6.0f), blend);
    return cov(d);
  });
}

// Six upright bands, each with one hue: a pixel at 0.6 of the width gives 3.6, so band 3 and hue
// 0.5. p.x stays below the width, so band 6 does not occur.
void colour_stripes(Layer &L, uint32_t seed) {
  L.shade([&](V2 p, Col *o) {
    float d = ragged_box(L, p, 1.0f, 1.2f, seed);
    float t = fbm(p.x * 0.1f, p.y * 0.8f, seed + 1, 3);
    *o = scale(hue(floorf(p.x / L.w * 6.0f) / 6.0f), 0.85f + 0.2f * t);
    return cov(d);
  });
}

void colour_tile(Layer &L) {
  L.shade([&](V2 p, Col *o) {
    float d = sd_roundbox(p, centre(L), half(L), 6.0f);
    // The hue stops at 0.8 in the far corner, so the gradient does not return to the red it starts
    // with.
    Col c = hue((p.x + p.y) / (L.w + L.h) * 0.8f);
    // The gloss fades out at 45 percent of the height and within 3 pixels of the border.
    float gloss = clamp01(1 - p.y / (L.h * 0.45f)) * clamp01(-d / 3) * 0.45f;
    *o = mix(c, kWhite, gloss);
    return cov(d);
  });
}

// Small glossy panels (the HAL scenes' lamps).
void panel(Layer &L, Col top, Col bottom) {
  const float radius = std::min(L.w, L.h) * 0.28f;
  L.shade([&](V2 p, Col *o) {
    float d = sd_roundbox(p, centre(L), half(L), radius);
    Col c = mix(top, bottom, p.y / L.h);
    // The gloss patch spans 9 to 41 percent of the height and stays 2.5 pixels from each side.
    float gd = sd_roundbox(p, {L.w * 0.5f, L.h * 0.25f}, {L.w * 0.5f - 2.5f, L.h * 0.16f}, radius * 0.6f);
    c = mix(c, kWhite, 0.4f * cov(gd) * (1 - p.y / L.h));
    if (d > -1.0f) c = scale(c, 0.75f);
    *o = c;
    return cov(d);
  });
}

void dots(Layer &L) {
  const int nx = 5, ny = 4;
  const float r = 3.0f;
  const Col pal[5] = {rgb(255, 80, 90), rgb(255, 200, 40), rgb(60, 200, 120), rgb(70, 150, 255),
                      rgb(190, 100, 255)};
  L.shade([&](V2 p, Col *o) {
    float best = 1e9f;
    int which = 0;
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) {
        // The first centre lies one radius from the edge and the last at L.w - r, so the outer
        // dots touch the layer's sides.
        V2 c = {r + i * (L.w - 2 * r) / (nx - 1), r + j * (L.h - 2 * r) / (ny - 1)};
        // Every second dot is a quarter pixel smaller. Each side still has a full-sized one on it,
        // so the bounds are reached.
        float d = sd_circle(p, c, r - 0.25f * ((i + j) % 2));
        // One colour step per column and two per row, so dots next to each other differ in colour
        // both ways.
        if (d < best) best = d, which = (i + 2 * j) % 5;
      }
    float lit = clamp01(-best / r);
    *o = mix(pal[which], kWhite, 0.25f * lit);
    return cov(best);
  });
}

// ---- hands and paws ----

float clown_hand_sd(V2 p) {
  // Designed on a 33 x 30 grid: palm, four spread fingers, thumb, cuff.
  float d = sd_circle(p, {16.5f, 17.5f}, 8.5f);
  // Fingertips end one radius from the grid's top, right and left sides, and the cuff ends at 27 +
  // 3 = 30, so the hand touches all four edges. Each min joins another part to the shape.
  const float fr = 2.7f;
  d = std::min(d, sd_capsule(p, {12.0f, 14.0f}, {9.8f, 4.2f}, fr));
  d = std::min(d, sd_capsule(p, {16.2f, 13.0f}, {16.2f, fr}, fr));
  d = std::min(d, sd_capsule(p, {20.5f, 13.5f}, {22.4f, 3.8f}, fr));
  d = std::min(d, sd_capsule(p, {23.5f, 17.0f}, {33.0f - fr, 10.0f}, fr));
  d = std::min(d, sd_capsule(p, {10.0f, 19.5f}, {fr, 13.8f}, fr));
  d = std::min(d, sd_roundbox(p, {16.5f, 27.0f}, {7.5f, 3.0f}, 1.5f));
  return d;
}

void clown_hand(Layer &L) {
  // Stretches the layer onto the 33 x 30 design grid. Distances from here on are in grid units, so
  // the edge ramp equals one pixel only at that size.
  const float sx = 33.0f / L.w, sy = 30.0f / L.h;
  L.shade([&](V2 p, Col *o) {
    V2 q = {p.x * sx, p.y * sy};
    float d = clown_hand_sd(q);
    float cuffline = fabsf(q.y - 24.6f) < 0.6f && q.x > 9.5f && q.x < 23.5f ? 1.0f : 0.0f;
    float stitch = 0;
    // Three short upright seams on the back of the hand, 2.6 units apart.
    for (int i = 0; i < 3; i++) {
      float x = 14.0f + i * 2.6f;
      stitch = std::max(stitch, cov(sd_capsule(q, {x, 16.5f}, {x, 20.0f}, 0.45f)));
    }
    Col c = mix(kWhite, rgb(200, 205, 220), clamp01((q.x + q.y - 30.0f) / 25.0f));
    float outline = 1.0f - cov(d + 1.3f);  // the last 1.3 pixels inside the edge
    // The strongest of the dark marks wins, so places where they meet do not get darker than one
    // mark.
    c = mix(c, rgb(20, 20, 24), std::max({outline, cuffline, stitch * 0.8f}));
    *o = c;
    return cov(d);
  });
}

void paw(Layer &L) {
  const float W = (float)L.w, H = (float)L.h;
  L.shade([&](V2 p, Col *o) {
    // The main pad is three overlapping ellipses whose centres lie their own height radius above
    // H, so each touches the bottom edge.
    float d = sd_ellipse(p, {W * 0.5f, H - 6.6f}, {W * 0.28f, 6.6f});
    d = std::min(d, sd_ellipse(p, {W * 0.5f - 4.5f, H - 5.5f}, {5.0f, 5.5f}));
    d = std::min(d, sd_ellipse(p, {W * 0.5f + 4.5f, H - 5.5f}, {5.0f, 5.5f}));
    // The outer toes touch the left and right edges and the inner pair the top, each with its
    // centre one radius away; changing a radius alone would break the fit.
    d = std::min(d, sd_ellipse(p, {4.2f, H * 0.42f}, {4.2f, 4.9f}));
    d = std::min(d, sd_ellipse(p, {W - 4.2f, H * 0.42f}, {4.2f, 4.9f}));
    d = std::min(d, sd_ellipse(p, {W * 0.36f, 5.2f}, {4.3f, 5.2f}));
    d = std::min(d, sd_ellipse(p, {W * 0.64f, 5.2f}, {4.3f, 5.2f}));
    // Lightens the fur only inside the shape: the blend is 0 at the edge and has full effect 3
    // pixels in.
    float t = fbm(p.x * 0.4f, p.y * 0.4f, 12, 3);
    *o = mix(rgb(46, 30, 26), rgb(90, 62, 52), t * clamp01(-d / 3));
    return cov(d);
  });
}

// ---- stamps ----

// Signed distance of postage-stamp paper filling the layer, perforated
// along all four edges by holes of radius `hole` about `spacing` apart.
float perforated(const Layer &L, V2 p, float spacing, float hole) {
  float d = sd_box(p, centre(L), half(L));
  // A whole number of holes keeps the pitch even: a width of 50 with spacing 4 gives 13 holes
  // about 3.85 apart. At least one hole keeps the divisions below valid.
  int nx = std::max(1, (int)lroundf(L.w / spacing)), ny = std::max(1, (int)lroundf(L.h / spacing));
  float holes = 1e9f;
  for (int i = 0; i < nx; i++) {
    // Holes start half a pitch in, so none is centred on a corner.
    float x = (i + 0.5f) * L.w / nx;
    holes = std::min({holes, sd_circle(p, {x, 0}, hole), sd_circle(p, {x, (float)L.h}, hole)});
  }
  for (int j = 0; j < ny; j++) {
    float y = (j + 0.5f) * L.h / ny;
    holes = std::min({holes, sd_circle(p, {0, y}, hole), sd_circle(p, {(float)L.w, y}, hole)});
  }
  // Cuts the holes out of the paper by taking the larger of the box's distance and the negated
  // hole distance.
  return std::max(d, -holes);
}

bool heart_inside(float x, float y) {  // heart in [-1.3, 1.3]^2, y up
  // The sign of (x^2 + y^2 - 1)^3 - x^2 y^3 tells inside from outside: at (0, 0) it is -1, inside;
  // at (0, 1.2) it is positive, in the notch.
  float a = x * x + y * y - 1;
  return a * a * a - x * x * y * y * y < 0;
}

// Coverage of an inside test, 4 x 4 samples per pixel.
template <class F>
float supersample(V2 p, F inside) {
  // For shapes known only by an inside test, with no distance for cov. The samples sit at 0.125 to
  // 0.875 of the pixel, so alpha moves in steps of 1/16.
  int n = 0;
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++)
      if (inside(p.x - 0.5f + (i + 0.5f) / 4, p.y - 0.5f + (j + 0.5f) / 4)) n++;
  return n / 16.0f;
}

void stamp(Layer &L, int motif, Col bg, Col fg, float spacing, float hole, float margin) {
  const float iw = L.w - 2 * margin, ih = L.h - 2 * margin;
  // Built once, outside the per-pixel function; the shift leaves 20 percent of the picture's width
  // free on each side.
  const std::vector<V2> starpoly = [&] {
    std::vector<V2> v = star_polygon(iw * 0.6f, ih * 0.62f, 0.42f);
    for (V2 &q : v) q = q + V2{margin + iw * 0.2f, margin + ih * 0.17f};
    return v;
  }();
  L.shade([&](V2 p, Col *o) {
    float d = perforated(L, p, spacing, hole);
    Col c = rgb(250, 246, 232);
    float din = sd_box(p, centre(L), {iw * 0.5f, ih * 0.5f});
    // The test reaches half a pixel beyond the picture, which is where cov(din) becomes 0, so its
    // soft edge is complete.
    if (din < 0.5f) {
      // Inner picture, coordinates u, v in [0, 1].
      float u = (p.x - margin) / iw, v = (p.y - margin) / ih;
      Col k = mix(bg, scale(bg, 0.8f), v);
      // Coverage of the motif, which is mixed in with the fg colour after the switch; a number
      // without a case leaves just the background.
      float m = 0;
      switch (motif) {
        case 0:  // heart
          m = supersample(p, [&](float x, float y) {
            // Scales the picture to 2.8 units each way and turns y upwards, as the heart's formula
            // expects.
            return heart_inside(((x - margin) / iw - 0.5f) * 2.8f, (0.52f - (y - margin) / ih) * 2.8f);
          });
          break;
        case 1: {  // sun with rays
          float r = len({(u - 0.5f) * iw, (v - 0.5f) * ih});
          float th = atan2f(v - 0.5f, u - 0.5f);
          // A disc of radius 0.2 ih, joined with a larger one that is kept only where the cosine
          // exceeds 0.3, which leaves eight rays.
          m = std::max(cov(r - ih * 0.2f), cov(r - ih * 0.36f) * (cosf(th * 8) > 0.3f ? 1.0f : 0.0f));
          break;
        }
        case 2: {  // fir tree
          // The tree's half width grows with v from a tip at the top, and the second term cuts it
          // off at 0.78.
          float tri = std::max(fabsf(u - 0.5f) * ih / iw - v * 0.42f, v - 0.78f);
          float trunk = std::max(fabsf(u - 0.5f) - 0.07f, fabsf(v - 0.86f) - 0.09f);
          m = cov(std::min(tri, trunk) * iw * 1.6f);
          break;
        }
        case 3:  // star
          m = cov(sd_polygon(p, starpoly));
          break;
        case 4: {  // mountains under a sun
          // The taller of two tents with peaks at u = 0.35 and 0.75. Smaller v is higher, so the
          // peaks come out at v = 0.08 and 0.28.
          float ridge = 0.88f - std::max(0.55f - 1.5f * fabsf(u - 0.35f), 0.35f - 1.3f * fabsf(u - 0.75f)) - 0.25f;
          m = cov((ridge - v) * ih);
          // Goes into the background colour k, so the mountains mixed in afterwards cover the sun
          // where they overlap.
          k = mix(k, rgb(255, 240, 160), cov(len({(u - 0.72f) * iw, (v - 0.28f) * ih}) - ih * 0.14f));
          break;
        }
        case 5: {  // sailing boat on waves
          float wave = 0.72f + 0.04f * sinf(u * 18.0f);
          float sail = std::max({u - 0.62f, 0.62f - u - (0.68f - v) * 0.5f, v - 0.66f, 0.12f - v});
          float hull = std::max(fabsf(u - 0.55f) - 0.22f + (v - 0.68f) * 1.2f, fabsf(v - 0.71f) - 0.05f);
          k = mix(k, rgb(40, 90, 170), cov((wave - v) * -ih));
          m = cov(std::min(sail * iw, hull * iw));
          break;
        }
        case 6: {  // portrait silhouette (small stamps)
          float head = sd_circle(p, {margin + iw * 0.5f, margin + ih * 0.4f}, iw * 0.24f);
          // Centred just below the picture, so only the upper part shows, as shoulders; cov(din)
          // cuts off the rest.
          float body = sd_ellipse(p, {margin + iw * 0.5f, margin + ih * 1.02f}, {iw * 0.42f, ih * 0.32f});
          m = cov(std::min(head, body));
          break;
        }
      }
      k = mix(k, fg, m);
      c = mix(c, k, cov(din));
    }
    *o = c;
    return cov(d);
  });
}

// ---- brushes ----

void brush(Layer &L, Col c, uint32_t seed) {
  const int strokes = 3;
  // The layer is divided into equal bands, one per stroke.
  const float band = L.h / (float)strokes;
  L.shade([&](V2 p, Col *o) {
    float best = 1e9f;
    int which = 0;
    for (int i = 0; i < strokes; i++) {
      float yc = (i + 0.5f) * band + 1.0f * (vnoise(p.x * 0.08f, (float)i, seed) - 0.5f);
      // Strokes are 0.8 taller at each side than their band. Two neighbouring centres drift apart
      // by less than 1 pixel, so the 1.6 of overlap leaves no gap.
      float dy = fabsf(p.y - yc) - (band * 0.5f + 0.8f);
      // The start varies by row between -1 and 2.5, which frays the end; rows below 0 are cut by
      // the layer and reach its edge.
      float x0 = -1.0f + 3.5f * vnoise(p.y * 0.35f, 3.0f + i, seed);
      float x1 = L.w + 1.0f - 3.5f * vnoise(p.y * 0.35f, 9.0f + i, seed);
      float d = std::max(dy, std::max(x0 - p.x, p.x - x1));
      if (d < best) best = d, which = i;
    }
    // The seed depends on the stroke on top, so the bristle marks do not continue from one stroke
    // into the next.
    float b = fbm(p.x * 0.03f, p.y * 1.4f, seed + 17u * which, 4);
    *o = scale(c, 0.86f + 0.2f * b);
    // Dry places keep 42 percent of the alpha, so the stroke has no holes.
    return cov(best) * (0.42f + 0.58f * smooth((b - 0.25f) / 0.45f));
  });
}

// ---- the table ----

using Painter = std::function<void(Layer &)>;

// Built on the first call and kept for the rest of the run. The keys must match source_name
// exactly, because paint() returns an empty picture for a name it does not find here.
const std::map<std::string, Painter> &painters() {
  static const std::map<std::string, Painter> table = [] {
    std::map<std::string, Painter> t;
    const Col white = rgb(252, 252, 252), red = rgb(225, 35, 40), green = rgb(40, 185, 70),
              blue = rgb(40, 90, 230), orange = rgb(255, 140, 20);
    // Returns a painter holding its own copy of c; the table outlives this function, so a
    // reference would dangle.
    auto plain = [](Col c) {
      return [c](Layer &L) {
        plain_box(L, mix(c, kWhite, 0.08f), scale(c, 0.88f), mix(c, kWhite, 0.45f), scale(c, 0.6f));
      };
    };
    t["smoothline0.png"] = smooth_line;
    t["white1.png"] = [](Layer &L) {
      plain_box(L, rgb(255, 255, 255), rgb(232, 232, 236), kWhite, rgb(200, 200, 206));
    };
    t["red1.png"] = plain(red);
    t["green1.png"] = plain(green);
    t["blue1.png"] = plain(blue);
    t["black5.png"] = [](Layer &L) {
      plain_box(L, rgb(30, 30, 34), rgb(6, 6, 8), rgb(70, 70, 76), rgb(0, 0, 0));
    };
    // drawn large (the housing of the red eye): a one-pixel edge that stays
    // crisp when enlarged
    t["blacksmooth0.png"] = [](Layer &L) { soft_box(L, rgb(34, 34, 38), rgb(6, 6, 8), 14, 1.2f); };
    t["ping0.png"] = ping;
    t["orange0.png"] = [=](Layer &L) { soft_box(L, mix(orange, kWhite, 0.2f), scale(orange, 0.85f), 16, 4); };
    t["green0.png"] = [=](Layer &L) { soft_box(L, mix(green, kWhite, 0.2f), scale(green, 0.8f), 16, 4); };
    t["blue0.png"] = [=](Layer &L) { soft_box(L, mix(blue, kWhite, 0.2f), scale(blue, 0.8f), 16, 4); };
    t["ball1.png"] = [](Layer &L) { ball(L, rgb(50, 110, 255)); };
    t["ball0.png"] = [](Layer &L) { ball(L, rgb(235, 40, 40)); };
    t["white2.png"] = [=](Layer &L) { brushed_box(L, white, 2); };
    t["red2.png"] = [=](Layer &L) { brushed_box(L, red, 3); };
    t["green2.png"] = [=](Layer &L) { brushed_box(L, green, 4); };
    t["blue2.png"] = [=](Layer &L) { brushed_box(L, blue, 5); };
    t["black6.png"] = [](Layer &L) { brushed_box(L, rgb(48, 48, 54), 6); };
    // Ray counts divisible by four with a turn of 0 put rays on both axes, which the fit to all
    // four edges relies on.
    t["bluesun1.png"] = [](Layer &L) { blue_sun(L, 8, 0.0f); };
    t["bluesun0.png"] = [](Layer &L) { blue_sun(L, 12, 0.0f); };
    t["flare2.png"] = [](Layer &L) { flare(L, rgb(255, 180, 80)); };
    t["pongsmooth0.png"] = pong_bar;
    t["white3.png"] = [](Layer &L) { tile(L, rgb(245, 245, 240), 4, 22); };
    t["64black002.png"] = [](Layer &L) { tile(L, rgb(22, 22, 26), 4, 23); };
    t["white4.png"] = [](Layer &L) { rough_square(L, rgb(248, 248, 244), 0.0f, 24); };
    t["64black001.png"] = [](Layer &L) { rough_square(L, rgb(16, 16, 18), 0.0f, 25); };
    t["flare3.png"] = [](Layer &L) { flare(L, rgb(120, 200, 255)); };
    t["water0.png"] = [](Layer &L) { rain_streak(L, 0.2f); };
    t["whitesquare1.png"] = [](Layer &L) { plain_box(L, rgb(255, 255, 255), rgb(236, 236, 240), kWhite, rgb(205, 205, 210)); };
    t["blacksquare0.png"] = [](Layer &L) { plain_box(L, rgb(28, 28, 32), rgb(6, 6, 8), rgb(66, 66, 72), rgb(0, 0, 0)); };
    t["whitebrush0.png"] = [](Layer &L) { brush(L, rgb(252, 252, 250), 30); };
    t["orangebrush0.png"] = [=](Layer &L) { brush(L, orange, 31); };
    t["whitestick0.png"] = stick;
    t["black3.png"] = [](Layer &L) { ink_hatch(L, 33); };
    t["thumb0.png"] = thumbprint;
    const Col stamp_bg[5] = {rgb(230, 70, 80), rgb(60, 120, 230), rgb(90, 190, 110), rgb(140, 80, 200), rgb(255, 150, 50)};
    const Col stamp_fg[5] = {rgb(140, 0, 20), rgb(255, 220, 60), rgb(20, 90, 40), rgb(255, 210, 70), rgb(70, 30, 90)};
    for (int i = 0; i < 5; i++) {
      Col bg = stamp_bg[i], fg = stamp_fg[i];
      // i also selects the motif, so each colour pair belongs to one picture. The copies are
      // needed because the loop's variables are gone when the painter runs.
      t["stamp" + std::to_string(i) + ".png"] = [=](Layer &L) { stamp(L, i, bg, fg, 4.0f, 1.3f, 4.0f); };
    }
    t["stamp5.png"] = [](Layer &L) { stamp(L, 5, rgb(120, 200, 230), kWhite, 4.0f, 1.3f, 4.0f); };
    const Col small_bg[6] = {rgb(220, 60, 60), rgb(60, 110, 220), rgb(60, 170, 90), rgb(230, 170, 40), rgb(150, 80, 190), rgb(40, 170, 180)};
    for (int i = 0; i < 6; i++) {
      Col bg = small_bg[i];
      t["smallstamp" + std::to_string(i) + ".png"] = [=](Layer &L) {
        // The ink is the background at 35 percent brightness; perforation and margin are finer
        // than on the large stamps.
        stamp(L, 6, bg, scale(bg, 0.35f), 3.0f, 0.9f, 2.5f);
      };
    }
    t["whitesquare0.png"] = [](Layer &L) { rough_square(L, rgb(250, 250, 246), 0.35f, 40); };
    t["black0.png"] = storm_puff;
    t["color2.png"] = [](Layer &L) { colour_stripes(L, 42); };
    t["black1.png"] = [](Layer &L) { rough_square(L, rgb(14, 14, 16), 0.3f, 43); };
    t["color0.png"] = colour_wheel;
    t["color1.png"] = colour_rings;
    t["black2.png"] = [](Layer &L) { ink_frame(L, 5.0f, 46); };
    t["star1.png"] = [](Layer &L) { star(L, rgb(255, 230, 90), rgb(240, 160, 20), 0.45f); };
    t["water1.png"] = [](Layer &L) { rain_streak(L, 0.22f); };
    t["clownhand0.png"] = clown_hand;
    t["32white002.png"] = [](Layer &L) { soft_disc(L, kWhite, 5.0f); };
    t["halblue0.png"] = [](Layer &L) { panel(L, rgb(150, 210, 255), rgb(40, 110, 220)); };
    t["darkgreen0.png"] = [](Layer &L) { panel(L, rgb(40, 120, 60), rgb(10, 60, 25)); };
    t["dots0.png"] = dots;
    t["catmarking0.png"] = paw;
    t["color3.png"] = colour_tile;
    t["32star001.png"] = [](Layer &L) { star(L, rgb(250, 250, 255), rgb(175, 185, 205), 0.45f); };
    t["brightorange0.png"] = [](Layer &L) { panel(L, rgb(255, 200, 60), rgb(255, 110, 0)); };
    t["smallstar1.png"] = [](Layer &L) { star(L, rgb(255, 255, 255), rgb(200, 205, 220), 0.45f); };
    t["smallstar0.png"] = [](Layer &L) { star(L, rgb(255, 240, 100), rgb(240, 170, 20), 0.45f); };
    t["redstart0.png"] = [](Layer &L) { star(L, rgb(255, 90, 80), rgb(200, 20, 30), 0.45f); };
    t["cyanstar0.png"] = [](Layer &L) { star(L, rgb(140, 255, 255), rgb(0, 180, 210), 0.45f); };
    return t;
  }();
  return table;
}

}  // namespace

Picture paint(const kvo_frame_t &row) {
  Picture pic;
  // A name may fill all KVO_NAME_LEN bytes with no terminator, so its length is bounded here.
  pic.name.assign(row.source_name, strnlen(row.source_name, KVO_NAME_LEN));
  pic.width = (int)row.source_width;
  pic.height = (int)row.source_height;
  pic.rgba.assign((size_t)pic.width * pic.height * 4, 0);
  if (pic.name == "civfont_uppercase.png" || pic.name == "civfontorange.png" || pic.name == "font4x5.png") {
    Picture strip = paint_font_strip(row);
    // A strip of another size is dropped for the empty picture, so the result has the row's source
    // size either way.
    if (strip.width == pic.width && strip.height == pic.height) return strip;
    return pic;
  }
  auto it = painters().find(pic.name);
  if (it == painters().end()) return pic;
  Layer L((int)row.width, (int)row.height);
  it->second(L);
  for (int y = 0; y < L.h; y++)
    for (int x = 0; x < L.w; x++) {
      int px = x + (int)row.xoffset, py = y + (int)row.yoffset;
      // Guards a row whose trimmed rectangle reaches past its source size; those pixels are
      // dropped.
      if (px >= pic.width || py >= pic.height) continue;
      const float *s = &L.px[(size_t)(y * L.w + x) * 4];
      long a = lroundf(clamp01(s[3]) * 255.0f);
      // Leaves pixels that round to alpha 0 fully clear, and makes sure that s[3] is above 0 for
      // the division below.
      if (a == 0) continue;
      uint8_t *d = &pic.rgba[(size_t)(py * pic.width + px) * 4];
      // Undoes the premultiplication: 0.3 at alpha 0.6 is a colour of 0.5 and is stored as 128.
      // The clamp also catches highlights brighter than 1.
      for (int i = 0; i < 3; i++) d[i] = (uint8_t)lroundf(clamp01(s[i] / s[3]) * 255.0f);
      d[3] = (uint8_t)a;
    }
  return pic;
}

std::vector<Picture> paint_all(const kvo_frame_t *rows, int count) {
  std::vector<Picture> out;
  out.reserve(count);
  // One picture for each row, even for an unknown name, so that index i means the same row in both
  // lists.
  for (int i = 0; i < count; i++) out.push_back(paint(rows[i]));
  return out;
}

}  // namespace atlas
