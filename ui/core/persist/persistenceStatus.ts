import { create } from 'zustand';

// What went wrong with the store file in this run, for the frame's notice.
export interface PersistenceProblem {
  key: string;
  /** load: a value could not be read; save: a write failed; recovered: a damaged file was set aside. */
  kind: 'load' | 'save' | 'recovered';
  message: string;
}

interface PersistenceStatusState {
  problems: PersistenceProblem[];
  dismissed: boolean;
  report(problem: PersistenceProblem): void;
  dismiss(): void;
}

export const usePersistenceStatus = create<PersistenceStatusState>()((set) => ({
  problems: [],
  dismissed: false,
  report: (problem) =>
    set((s) => {
      const known = s.problems.some((p) => p.key === problem.key && p.kind === problem.kind);
      return known ? s : { problems: [...s.problems, problem], dismissed: false };
    }),
  dismiss: () => set({ dismissed: true }),
}));
