#include "overlays/wall_blocks.h"

#include "overlays/wire_overlay.h"
#include "raster/color.h"
#include "raster/raster_tables.h"
#include "tunnel/wall_ring.h"

namespace orvalune {

namespace {

// Mesh columns where a block column starts; each covers that column and the
// next two.  The first block row of a column is trunc(b/3) mod 12, and the
// rows repeat every 12, so neighbouring columns stagger by four rows.
constexpr int BlockColumns[] = {0, 12, 24, 36, 48};
constexpr int BlockWidth = 3;
constexpr int BlocksPerColumn = 5;
constexpr int BlockRowSpacing = 12;

// A block column is left out while its first column is this close to the
// far end.
constexpr float FarEndMargin = 0.95f;

// Height factor of band group g: 1 - weight x peak[band].  The box height is
// 8 x (1 - factor), with the factor limited to 0.5..0.9.
struct BandHeight {
  int band;
  float weight;
};
constexpr BandHeight BandHeights[] = {{0, 0.5f}, {2, 0.5f}, {4, 0.5f}, {6, 0.4f}};
constexpr int BandGroups = 4;

struct MeshOffset {
  int row;
  int column;
};

// The footprint's outline walked around its 2 x 2 cells with the side
// midpoints as extra vertices; edge n joins vertex n to vertex n + 1.
constexpr MeshOffset FootprintWalk[] = {{0, 0}, {0, 1}, {0, 2}, {1, 2},
                                        {2, 2}, {2, 1}, {2, 0}, {1, 0}};
constexpr int FootprintVertices = 8;

// The box's base corners V0..V3 and the layer-1 cells that colour them.  The
// two corners off the footprint's diagonal take each other's cells.
struct BlockCorner {
  MeshOffset position;
  MeshOffset colorCell;
};
constexpr BlockCorner Corners[] = {
    {{0, 0}, {0, 0}},
    {{2, 0}, {0, 2}},
    {{0, 2}, {2, 0}},
    {{2, 2}, {2, 2}},
};
constexpr int CornerCount = 4;
constexpr int CornerColorLayer = 1;

// The top edges between corners, each graded from the first to the second.
struct CornerPair {
  int from;
  int to;
};
constexpr CornerPair TopEdges[] = {{0, 1}, {0, 2}, {1, 3}, {2, 3}};

float RowAngle(int row) { return static_cast<float>(row * static_cast<double>(MeshStep)); }

// The column at the far end of the mesh, about to wrap to the near end.
int FarEndColumn(float travelPhase) { return TruncToInt(travelPhase * 60.0); }

// One end of a mesh edge: the wall point of a mesh vertex and its colour's
// brightest grey, scaled by k.
struct MeshEdgeEnd {
  Vec3 projected;
  uint32_t color;
  int column;
};

MeshEdgeEnd EdgeEnd(const OverlayContext& context, Vec3 wallPoint, int row, int column, int layer,
                    int32_t k) {
  const uint32_t cell = context.colors.At(layer, WrapMesh(row), WrapMesh(column));
  return {ProjectPoint(wallPoint), ScalePackedColor(BrightestGrey(cell), k), column};
}

void DrawEdge(const MeshEdgeEnd& a, const MeshEdgeEnd& b, int farEndColumn) {
  if (a.column == farEndColumn || b.column == farEndColumn) return;
  DrawVisibleLine(a.projected, b.projected, a.color, b.color);
}

Vec3 Offset(Vec3 v, Vec3 direction, double distance) {
  return {static_cast<float>(v.x + direction.x * distance),
          static_cast<float>(v.y + direction.y * distance),
          static_cast<float>(v.z + direction.z * distance)};
}

// columnRings[n] is the wall at the along value of mesh column column + n.
void DrawBlock(const OverlayContext& context, const WallRing* columnRings, int row, int column,
               float heightFactor, int32_t k) {
  // The footprint's wall points, [row offset][column offset]; the corners
  // of the box are among them.  Each of the three rows' angles serves all
  // three columns.
  WallAngle rowAngle[BlockWidth];
  for (int r = 0; r < BlockWidth; ++r) rowAngle[r] = WallAngleOf(WallTurnOf(RowAngle(row + r)));
  Vec3 wall[BlockWidth][BlockWidth];
  MeshEdgeEnd outline[FootprintVertices];
  for (int n = 0; n < FootprintVertices; ++n) {
    const MeshOffset at = FootprintWalk[n];
    Vec3& point = wall[at.row][at.column];
    point = columnRings[at.column].SurfacePoint(1.0f, rowAngle[at.row]);
    outline[n] = EdgeEnd(context, point, row + at.row, column + at.column, 0, k);
  }
  const int farEndColumn = FarEndColumn(context.travelPhase);
  for (int n = 0; n < FootprintVertices; ++n) {
    DrawEdge(outline[n], outline[(n + 1) % FootprintVertices], farEndColumn);
  }

  Vec3 base[CornerCount];
  for (int n = 0; n < CornerCount; ++n) {
    const MeshOffset at = Corners[n].position;
    base[n] = wall[at.row][at.column];
  }
  // The wall's outward normal over the footprint; the box rises against it.
  Vec3 normal = Cross(base[1] - base[0], base[2] - base[1]);
  Normalize(normal);
  const double lift = -8.0 * (1.0 - static_cast<double>(heightFactor));

  Vec3 baseProjected[CornerCount];
  Vec3 topProjected[CornerCount];
  uint32_t baseColor[CornerCount];
  uint32_t topColor[CornerCount];
  for (int n = 0; n < CornerCount; ++n) {
    baseProjected[n] = ProjectPoint(base[n]);
    topProjected[n] = ProjectPoint(Offset(base[n], normal, lift));
    const MeshOffset cell = Corners[n].colorCell;
    const uint32_t color = context.colors.At(CornerColorLayer, WrapMesh(row + cell.row),
                                             WrapMesh(column + cell.column));
    baseColor[n] = ScalePackedColor(BrightestGrey(color), k);
    topColor[n] = ScalePackedColor(color, k);
  }
  for (int n = 0; n < CornerCount; ++n) {
    DrawVisibleLine(baseProjected[n], topProjected[n], baseColor[n], topColor[n]);
  }
  for (const CornerPair edge : TopEdges) {
    DrawVisibleLine(topProjected[edge.from], topProjected[edge.to], topColor[edge.from],
                    topColor[edge.to]);
  }
}

}  // namespace

void DrawMeshEdge(const OverlayContext& context, int rowA, int columnA, int layerA, int rowB,
                  int columnB, int layerB, int32_t k) {
  const float tp = context.travelPhase;
  const int farEndColumn = FarEndColumn(tp);
  if (columnA == farEndColumn || columnB == farEndColumn) return;
  const WallRing ringA(context.path, AlongOfColumn(columnA, tp));
  const WallRing ringB(context.path, AlongOfColumn(columnB, tp));
  DrawEdge(EdgeEnd(context, ringA.SurfacePoint(1.0f, RowAngle(rowA)), rowA, columnA, layerA, k),
           EdgeEnd(context, ringB.SurfacePoint(1.0f, RowAngle(rowB)), rowB, columnB, layerB, k),
           farEndColumn);
}

void WallBlocks::Draw(float trigger, const OverlayContext& context) {
  if (machine.Update(trigger, context.travelPhase)) DrawBlocks(context);
}

void WallBlocks::DrawBlocks(const OverlayContext& context) const {
  const float tp = context.travelPhase;
  float heightFactor[BandGroups];
  for (int g = 0; g < BandGroups; ++g) {
    const BandHeight rule = BandHeights[g];
    const double factor = 1.0 - static_cast<double>(rule.weight) * context.analyzer.peak[rule.band];
    heightFactor[g] = ClampFloat(static_cast<float>(factor), 0.5f, 0.9f);
  }
  const int32_t k = TruncToInt(machine.fade * 255.0);
  const TunnelPathTerms& path = context.path;

  for (const int column : BlockColumns) {
    // Its far side would already have wrapped to the near end.
    if (AlongOfColumn(column, tp) >= FarEndMargin) continue;
    const WallRing columnRings[BlockWidth] = {
        {path, AlongOfColumn(column, tp)},
        {path, AlongOfColumn(column + 1, tp)},
        {path, AlongOfColumn(column + 2, tp)},
    };
    const int firstRow = (column / 3) % BlockRowSpacing;
    for (int block = 0; block < BlocksPerColumn; ++block) {
      const int row = firstRow + block * BlockRowSpacing;
      const int group = (row / 4) % BandGroups;
      DrawBlock(context, columnRings, row, column, heightFactor[group], k);
    }
  }
}

}  // namespace orvalune
