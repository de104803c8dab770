interface DriftwellBuildConfig {
  profile: string;
  identity: {
    productName: string;
    version: string;
    identifier: string;
    description: string;
    authors: string;
    packageName: string;
    companyName: string;
  };
  hosts: Record<string, string>;
  translateEndpoint: string;
  appOrigin: string;
  ipcOrigin: string;
}
declare const __DW_CONFIG__: DriftwellBuildConfig;
