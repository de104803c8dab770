/** The standard fetch signature, as the shell's HTTP service and `platformService.fetch` offer it. */
export type FetchFunction = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;
