#!/bin/bash
# The example study as one MPI job: rank 0 hands out the experiments, the
# other ranks run them (so ask for one task more than the workers wanted).
#   sbatch examples/study/study_mpi.sbatch
#SBATCH --job-name=kiv-study-mpi
#SBATCH --ntasks=17
#SBATCH --output=slurm-%j.out
set -euo pipefail
exec mpirun build/bin/optistudy examples/study/study.txt
