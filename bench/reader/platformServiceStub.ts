// The reader benchmarks' stand-in for platformService: the data benchmark's
// fetch, and an empty in-memory store file for the persisted stores.
import { platformService as data } from '../data/platformServiceStub';

const entries = new Map<string, unknown>();

export const platformService = {
  ...data,
  openStore: async () => ({
    recovered: null,
    get: async (key: string) => entries.get(key),
    set: async (key: string, value: unknown) => void entries.set(key, value),
    delete: async (key: string) => entries.delete(key),
    save: async () => undefined,
  }),
  copyText: async () => undefined,
  openUrl: async () => undefined,
};
