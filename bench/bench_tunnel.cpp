// The tunnel's per-tick step and its per-frame mesh.
#include <benchmark/benchmark.h>

#include <memory>

#include "tunnel/tunnel.h"
#include "tunnel/wall_ring.h"

namespace orvalune {
namespace {

constexpr TunnelControls WarmUp{2.0f, 20.0f, 0, 0, -0.08f, 0, 0, 10.0f, 0, 0, 0};

// A bend, a roll and a drift at full drive, with the blend of both profile
// sets, so every part of a tick does its work.
constexpr TunnelControls Flying{0.004f,  8.4f,  0.37f, 0.6f, 0.05f, 0.02f,
                                -0.015f, 42.0f, 0.3f,  0.2f, -0.1f};

std::unique_ptr<Tunnel> FlyingTunnel() {
  auto tunnel = std::make_unique<Tunnel>();
  tunnel->Tick(WarmUp);
  for (int i = 0; i < 500; ++i) tunnel->Tick(Flying);
  return tunnel;
}

void BM_TunnelTick(benchmark::State& state) {
  auto tunnel = FlyingTunnel();
  for (auto _ : state) {
    tunnel->Tick(Flying);
    benchmark::DoNotOptimize(tunnel->sections[0].position);
  }
}
BENCHMARK(BM_TunnelTick);

// A tick that grows a ring: a new profile and three turns on top.
void BM_TunnelTickGrowingARing(benchmark::State& state) {
  auto tunnel = FlyingTunnel();
  TunnelControls oneRingPerTick = Flying;
  oneRingPerTick.speed = 1.0f / 12;
  for (auto _ : state) {
    tunnel->Tick(oneRingPerTick);
    benchmark::DoNotOptimize(tunnel->sections[NewestRing].profile[0]);
  }
}
BENCHMARK(BM_TunnelTickGrowingARing);

void BM_TunnelBuildMesh(benchmark::State& state) {
  auto tunnel = FlyingTunnel();
  float travelPhase = 0.0f;
  for (auto _ : state) {
    tunnel->BuildMesh(TunnelPathTerms(*tunnel), 1.0f, travelPhase);
    benchmark::DoNotOptimize(tunnel->ProjectedGrid[MeshIndex(30, 30)]);
    travelPhase = travelPhase > 0.99f ? 0.0f : travelPhase + 0.0072f;
  }
  state.SetItemsProcessed(state.iterations() * MeshVertices);
}
BENCHMARK(BM_TunnelBuildMesh);

// A wall point that stands alone at its along value, its ring made for it.
void BM_WallRingSurfacePoint(benchmark::State& state) {
  auto tunnel = FlyingTunnel();
  const TunnelPathTerms path(*tunnel);
  float angle = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(WallRing(path, 0.4f).SurfacePoint(1.0f, angle));
    angle = angle > 1.0f ? 0.0f : angle + 0.013f;
  }
}
BENCHMARK(BM_WallRingSurfacePoint);

}  // namespace
}  // namespace orvalune
