# The benchmark's scenario inside the guest (see bench/hid_vm.sh).
cd /tmp
bench_hid_vm --benchmark_color=false --benchmark_counters_tabular=true 2>&1
