// Route search on a generated plant of 10^4 tracking points, against a plain
// Dijkstra (Boost.Graph) over the same graph in the same run.
//
// The plant: 100 sorter loops of 80 tracking points, each closed by a
// recirculation edge; every loop diverts at ten points into ten exits (areas of
// two tracking points) and at ten others into other loops, whose merges take
// them in. 10^4 random (start, exit) pairs, each searched once per iteration.
// Reported: searches per second, the 99th percentile in microseconds, the nodes
// a search expands, and "p99_x_dijkstra", the route search's 99th percentile over
// the plain Dijkstra's. Goal: p99_x_dijkstra at most 3.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths_no_color_map.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "topology/ctm_tp.h"
#include "topology/ctm_world.h"
#include "tracking/ctm_route.h"

namespace {

constexpr int sorterLoops = 100;
constexpr int pointsPerLoop = 80;
constexpr int exitsPerLoop = 10;
constexpr int pointsPerExit = 2;
constexpr int pairs = 10000;
constexpr int recirculationWeight = 30;
// The exit-th merge of a loop enters the loop this far ahead, wrapping at 100; loop 95, exit 9
// goes to (95 + 83) % 100 = 78.
const int mergeOffsets[exitsPerLoop] = {1, 3, 7, 11, 19, 29, 41, 53, 67, 83};

// Five characters, "S" and four digits, so loop 7 gives "S0007" and fits the eight-byte buffer.
std::string loopArea(int loop) {
  char id[8];
  std::snprintf(id, sizeof id, "S%04d", loop % 10000);
  return id;
}
// Exit areas are numbered from 101 upward, one per (loop, exit): loop 0 exit 0 gives X0101 and
// loop 99 exit 9 gives X1100, so no two collide.
std::string exitArea(int loop, int exit) {
  char id[8];
  std::snprintf(id, sizeof id, "X%04d", (101 + loop * exitsPerLoop + exit) % 10000);
  return id;
}
// Only the area's first five characters are kept, so loop 7, point 12 gives "S0007_0001-P0012".
std::string pointOf(const std::string& area, int point) {
  char id[24];
  std::snprintf(id, sizeof id, "%.5s_0001-P%04d", area.c_str(), point % 10000);
  return id;
}

struct c_pair {
  CTM_node* start;
  std::string destination;
};

// Every node is owned by the world; the plant keeps raw pointers to them and a Boost mirror of the
// same edges for the Dijkstra side.
struct Plant {
  Plant() {
    // Numbers nodes densely in insertion order, so index[node] is also that node's vertex number
    // in the Boost graph.
    auto add = [this](const std::string& id) {
      auto node = std::make_unique<CTM_tp>(id);
      CTM_node* raw = node.get();
      world.m_insertNode(std::move(node));
      index[raw] = static_cast<int>(nodes.size());
      nodes.push_back(raw);
      return raw;
    };
    std::vector<std::vector<CTM_node*>> loops(sorterLoops);
    // 100 loops of 80 points give 8,000 nodes; the exits add another 2,000.
    for (int loop = 0; loop < sorterLoops; ++loop)
      for (int point = 1; point <= pointsPerLoop; ++point) loops[loop].push_back(add(pointOf(loopArea(loop), point)));
    for (int loop = 0; loop < sorterLoops; ++loop) {
      std::vector<CTM_node*>& ring = loops[loop];
      // The precedence gives (point * 7) % 5, so ring weights run from 2 to 6; point 3 gives 21 %
      // 5 = 1, weight 3.
      for (int point = 0; point + 1 < pointsPerLoop; ++point) link(ring[point], ring[point + 1], 2 + point * 7 % 5);
      link(ring.back(), ring.front(), recirculationWeight);
      for (int exit = 0; exit < exitsPerLoop; ++exit) {
        // Diverts sit at ring indices 3, 11, …, 75; the first exit edge weighs 8 and the second 5.
        CTM_node* previous = ring[8 * exit + 3];
        int weight = 8;
        for (int point = 1; point <= pointsPerExit; ++point) {
          CTM_node* next = add(pointOf(exitArea(loop, exit), point));
          link(previous, next, weight);
          previous = next;
          weight = 5;
        }
        const int target = (loop + mergeOffsets[exit]) % sorterLoops;
        // Merges leave at indices 7, 15, …, 79 and enter the target at 0, 8, …, 72, weighing 12 to
        // 21.
        link(ring[8 * exit + 7], loops[target][(8 * exit) % pointsPerLoop], 12 + exit);
      }
    }
    // A fixed seed draws the same 10^4 pairs in every run.
    std::mt19937 random(20240502);
    for (int i = 0; i < pairs; ++i) {
      const int startLoop = static_cast<int>(random() % sorterLoops);
      const int exitLoop = static_cast<int>(random() % sorterLoops);
      const int exit = static_cast<int>(random() % exitsPerLoop);
      CTM_node* start = loops[startLoop][random() % pointsPerLoop];
      // The destination joins the loop's area with the exit's four digits; loop 3, exit 0 gives
      // "S0003" + "0131".
      questions.push_back({start, loopArea(exitLoop) + exitArea(exitLoop, exit).substr(1, 4)});
    }
    // Adding vertex i for nodes[i] first makes the vertex numbers match index.
    for (std::size_t i = 0; i < nodes.size(); ++i) boost::add_vertex(graph);
    for (CTM_node* node : nodes) {
      CTM_node* target = nullptr;
      int weight = 0;
      // Edges are read back from the world until the accessor returns false, so the mirror holds
      // exactly the edges the world stored.
      for (std::size_t i = 0; node->m_getSuccessorAndWeight(i, target, weight); ++i)
        boost::add_edge(index[node], index[target], weight, graph);
    }
  }

  void link(CTM_node* from, CTM_node* to, int weight) { world.m_insertEdge(from, to, weight); }

  using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                      boost::property<boost::edge_weight_t, int>>;
  CTM_world world;
  std::vector<CTM_node*> nodes;
  std::unordered_map<const CTM_node*, int> index;
  std::vector<c_pair> questions;
  Graph graph;
};

// The plant is built on the first call, before any timing loop starts.
Plant& plant() {
  static Plant instance;
  return instance;
}

double microsecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Takes a copy so nth_element can reorder it; 10,000 samples select the element at 9,900, and an
// empty set gives 0.
double percentile99(std::vector<double> samples) {
  if (samples.empty()) return 0;
  const std::size_t at = samples.size() * 99 / 100;
  std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at), samples.end());
  return samples[at];
}

struct c_latencies {
  std::vector<double> samples;
  double expanded = 0;

  void m_report(benchmark::State& state, const std::string& prefix) const {
    double total = 0;
    for (double sample : samples) total += sample;
    // Samples are in microseconds, so dividing their sum by 1e6 gives seconds.
    state.counters[prefix + "searches_per_s"] = static_cast<double>(samples.size()) / (total / 1e6);
    state.counters[prefix + "p99_us"] = percentile99(samples);
    state.counters[prefix + "nodes_expanded"] = expanded / static_cast<double>(samples.size());
  }
};

// Each pair is searched by the route search and then by the plain Dijkstra, so
// that both meet the same load of the machine.
void BM_routeSearchBesideDijkstra(benchmark::State& state) {
  Plant& p = plant();
  c_latencies route;
  c_latencies dijkstra;
  // Reused by every Dijkstra run as a raw distance map indexed by vertex number.
  std::vector<int> distance(p.nodes.size());
  long found = 0;
  long reached = 0;
  for (auto _ : state) {
    for (const c_pair& question : p.questions) {
      auto start = std::chrono::steady_clock::now();
      CTM_route search(question.start);
      found += search.m_find(question.destination);
      route.samples.push_back(microsecondsSince(start));
      route.expanded += static_cast<double>(search.m_getNodesExpanded());

      start = std::chrono::steady_clock::now();
      boost::dijkstra_shortest_paths_no_color_map(p.graph, static_cast<std::size_t>(p.index[question.start]),
                                                  boost::distance_map(distance.data()));
      dijkstra.samples.push_back(microsecondsSince(start));
      // The plain Dijkstra has no target and settles the whole graph, so it counts every node.
      dijkstra.expanded += static_cast<double>(p.nodes.size());
      // Reading a distance uses the Dijkstra's result, and DoNotOptimize keeps that read.
      reached += distance[0] < std::numeric_limits<int>::max();
    }
  }
  route.m_report(state, "");
  dijkstra.m_report(state, "dijkstra_");
  state.counters["nodes"] = static_cast<double>(p.nodes.size());
  state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(route.samples.size());
  state.counters["p99_x_dijkstra"] = percentile99(route.samples) / percentile99(dijkstra.samples);
  benchmark::DoNotOptimize(reached);
}

}  // namespace

// Three iterations of 10^4 pairs give 30,000 samples for each method.
BENCHMARK(BM_routeSearchBesideDijkstra)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
